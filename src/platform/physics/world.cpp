#include "platform/physics/world.h"

#include "core/make_room.h"
#include "platform/log/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/physics/collider.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"

namespace flipstick::physics_detail {

namespace {

// What a Bullet collision object's user pointer points at.
constexpr int kBodyObject = 1;      // a BodyRecord: a body's compound of solid parts
constexpr int kBodyTriggers = 2;    // a BodyRecord: a body's compound of triggers
constexpr int kColliderObject = 3;  // a ColliderRecord: a static collider

// A pair starts touching within a millimetre and keeps touching until its points part by
// more than Bullet keeps points for, so resting jitter never reads as a new touch.
constexpr float kBeginDistance = 0.001f;
constexpr float kKeepDistance = 0.02f;

// Bullet multiplies the two frictions of a pair; this gives 0.6 between two of ours.
const float kFriction = std::sqrt(0.6f);
// Below these speeds (units/s, rad/s) for two seconds a body sleeps.
constexpr float kSleepLinear = 0.1f;
constexpr float kSleepAngular = 0.1f;
constexpr float kHullMargin = 0.01f;
constexpr float kMinimumHalfExtent = 1e-4f;

btTransform Pose(const Vec3& position, const Quat& rotation) { return btTransform(ToBt(rotation), ToBt(position)); }

btTransform ObjectPose(const Transform& t) { return Pose(t.position(), t.rotation()); }

// What a mesh collider's shape is made from, per shape and world scale: the scaled mesh, its
// volume and its convex hull. Content names few shapes, so they are kept for the run: a
// template built again during play makes no mesh and computes no hull.
struct MeshGeometry {
  MeshShape shape;
  Vec3 scale;
  std::vector<Vec3> positions;
  std::vector<uint32_t> indices;
  float volume = 0.0f;
  std::vector<btVector3> hull;  // the points on the convex hull
};

const MeshGeometry& GeometryOf(const MeshShape& shape, const Vec3& scale) {
  static std::unordered_multimap<uint64_t, MeshGeometry> geometries;
  const uint64_t key = FieldHash().Mix(shape).Mix(scale).value();
  const auto [first, last] = geometries.equal_range(key);
  for (auto it = first; it != last; ++it)
    if (it->second.scale == scale && it->second.shape == shape) return it->second;
  MeshData mesh = BuildMesh(shape);
  for (Vec3& p : mesh.positions) p *= scale;
  MeshGeometry g{shape, scale, {}, {}, 0.0f, {}};
  if (mesh.triangleCount() > 0) {
    const float volume = ComputeVolume(mesh);
    const Vec3 size = ComputeBounds(mesh).size();
    g.volume = volume > 0.0f ? volume : size.x * size.y * size.z;
    btConvexHullShape hull(&mesh.positions[0].x, static_cast<int>(mesh.positions.size()), static_cast<int>(sizeof(Vec3)));
    hull.optimizeConvexHull();  // Bullet keeps only the points on the hull
    g.hull.assign(hull.getUnscaledPoints(), hull.getUnscaledPoints() + hull.getNumPoints());
    g.positions = std::move(mesh.positions);
    g.indices = std::move(mesh.indices);
  }
  return geometries.emplace(key, std::move(g))->second;
}

ColliderRecord* RecordOf(const btCollisionObject* o) {
  return o->getUserIndex() == kColliderObject ? static_cast<ColliderRecord*>(o->getUserPointer()) : nullptr;
}
BodyRecord* BodyOf(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyObject ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr;
}
BodyRecord* TriggersOf(const btCollisionObject* o) {
  return o->getUserIndex() == kBodyTriggers ? static_cast<BodyRecord*>(o->getUserPointer()) : nullptr;
}

btVector3 Factors(bool x, bool y, bool z) { return {x ? 0.0f : 1.0f, y ? 0.0f : 1.0f, z ? 0.0f : 1.0f}; }

}  // namespace

// ---- pose chains ---------------------------------------------------------------------------

void PoseChain::Capture(const Transform& from, const Transform* stop) {
  Clear();
  for (const Transform* t = &from; t && t != stop; t = t->parent()) {
    const Link link{t, t->parent(), t->localPosition(), t->localRotation(), t->localScale()};
    if (!first_.transform) first_ = link;
    else rest_.push_back(link);
  }
}

PoseChain::Status PoseChain::Link::Compare() const {
  if (transform->parent() != parent) return Status::Reparented;
  return Same() ? Status::Same : Status::Moved;
}

PoseChain::Status PoseChain::Compare() const {
  if (!first_.transform) return Status::Same;
  Status status = first_.Compare();
  for (const Link& l : rest_) {
    if (status == Status::Reparented) break;
    status = std::max(status, l.Compare());
  }
  return status;
}

// ---- the Bullet world ------------------------------------------------------------------------

bool World::Filter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  struct Side {
    const BodyRecord* body = nullptr;
    bool trigger = false;
  };
  auto side = [](const btBroadphaseProxy* p) {
    const auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    if (const BodyRecord* b = BodyOf(o)) return Side{b, false};
    if (const BodyRecord* b = TriggersOf(o)) return Side{b, true};
    if (const ColliderRecord* c = RecordOf(o)) return Side{nullptr, c->builtTrigger};
    return Side{};
  };
  const Side a = side(p0), b = side(p1);
  if (!a.body && !b.body) return false;         // static against static
  if (a.body == b.body) return false;           // the parts of one body
  if (a.trigger || b.trigger) return true;      // a trigger reports any body, kinematic or not
  return (a.body && !a.body->kinematic) || (b.body && !b.body->kinematic);
}

World::World() {
  CreateBulletWorld();
  // The lists a step fills, sized for a busy scene once rather than grown in play.
  constexpr size_t kPairs = 256;
  constexpr size_t kParts = 32;
  partPoses_.reserve(kParts);
  partMasses_.reserve(kParts);
  candidates_.reserve(kPairs);
  touching_.reserve(kPairs);
  next_.reserve(kPairs);
  events_.reserve(kPairs);
}

World::~World() {
  for (auto& b : bodies_) {
    DestroyBody(*b);
    b->component->record_ = nullptr;
    b->component->world_ = nullptr;
  }
  for (auto& c : colliders_) {
    TakeOut(*c);
    c->component->record_ = nullptr;
    c->component->world_ = nullptr;
  }
  DestroyBulletWorld();
}

void World::CreateBulletWorld() {
  // The configuration holds the pools of contact manifolds and collision algorithms, megabytes
  // cleared when made: kept across resets (a scene load), where every manifold is back in them.
  // Bullet's default, 4096 of each, is 4.4 MB for worlds that hold a few hundred pairs at most;
  // past the pools Bullet allocates on the heap, so a larger world still plays the same.
  if (!configuration_) {
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 1024;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 1024;
    configuration_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
  }
  dispatcher_ = std::make_unique<btCollisionDispatcher>(configuration_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  broadphase_->getOverlappingPairCache()->setOverlapFilterCallback(&filter_);
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), configuration_.get());
  // Gravity, forces and drag are applied to the velocities before each step (BeforeStep).
  world_->setGravity(btVector3(0, 0, 0));
  // Static objects update their bounds when they are moved, not every step.
  world_->setForceUpdateAllAabbs(false);
}

void World::DestroyBulletWorld() {
  world_.reset();
  solver_.reset();
  broadphase_.reset();
  dispatcher_.reset();
}

void World::Reset() {
  if (spareBodies_.size() > peakBodies_) spareBodies_.resize(peakBodies_);
  if (spareColliders_.size() > peakColliders_) spareColliders_.resize(peakColliders_);
  peakBodies_ = bodies_.size();
  peakColliders_ = colliders_.size();
  for (auto& b : bodies_) DestroyBody(*b);
  for (auto& c : colliders_) TakeOut(*c);
  DestroyBulletWorld();
  CreateBulletWorld();
  touching_.clear();
  events_.clear();
}

// ---- registration ----------------------------------------------------------------------------

void ColliderRecord::Clear() {
  // What Bullet was given goes first, as a record's destruction would free it.
  object.reset();
  shape.reset();
  triangles.reset();
  PoseChain keptChain = std::move(chain);
  keptChain.Clear();
  *this = ColliderRecord{};
  chain = std::move(keptChain);
}

void BodyRecord::Clear() {
  triggerObject.reset();
  body.reset();
  compound.reset();
  triggerCompound.reset();
  sweep.reset();
  std::vector<ColliderRecord*> keptParts = std::move(parts);
  std::vector<ColliderRecord*> keptTriggers = std::move(triggers);
  PoseChain keptChain = std::move(chain);
  keptParts.clear();
  keptTriggers.clear();
  keptChain.Clear();
  *this = BodyRecord{};
  parts = std::move(keptParts);
  triggers = std::move(keptTriggers);
  chain = std::move(keptChain);
}

// Records of removed components are kept for the next ones (pieces of play come and go all
// the time), emptied but with their lists' storage.
template <class Record>
std::unique_ptr<Record> World::Reuse(std::vector<std::unique_ptr<Record>>& live, std::vector<std::unique_ptr<Record>>& spare) {
  if (spare.empty()) KeepReady(live, spare);
  std::unique_ptr<Record> record = std::move(spare.back());
  spare.pop_back();
  return record;
}

// What a fresh record's lists hold before they would grow: objects nest a few levels deep, a
// body has a handful of parts.
namespace {
void MakeRoomIn(ColliderRecord& c) { c.chain.Reserve(4); }
void MakeRoomIn(BodyRecord& b) {
  b.chain.Reserve(4);
  b.parts.reserve(8);
  b.triggers.reserve(4);
}
}  // namespace

// Room for one more: a spare record, and lists that hold every record without growing.
template <class Record>
void World::KeepReady(std::vector<std::unique_ptr<Record>>& live, std::vector<std::unique_ptr<Record>>& spare) {
  spare.push_back(std::make_unique<Record>());
  MakeRoomIn(*spare.back());
  const size_t all = live.size() + spare.size();
  MakeRoom(live, all);
  MakeRoom(spare, all);
}

void World::PrepareBody() { KeepReady(bodies_, spareBodies_); }
void World::PrepareCollider(const Collider& collider) {
  KeepReady(colliders_, spareColliders_);
  MakeGeometry(collider);
}

// A mesh's geometry is made as its collider is prepared or created (with the template that
// holds it), not at the step that first builds its shape.
void World::MakeGeometry(const Collider& collider) {
  if (const auto* mesh = dynamic_cast<const MeshCollider*>(&collider))
    GeometryOf(mesh->mesh(), glm::abs(collider.transform().lossyScale()));
}

template <class Record>
void World::Recycle(std::vector<std::unique_ptr<Record>>& live, Record* record, std::vector<std::unique_ptr<Record>>& spare) {
  auto it = std::find_if(live.begin(), live.end(), [&](const auto& r) { return r.get() == record; });
  if (it == live.end()) return;
  std::unique_ptr<Record> owned = std::move(*it);
  live.erase(it);
  owned->Clear();
  spare.push_back(std::move(owned));
}

void World::Add(RigidBody& body) {
  auto record = Reuse(bodies_, spareBodies_);
  record->component = &body;
  record->order = nextOrder_++;
  body.record_ = record.get();
  body.world_ = this;
  bodies_.push_back(std::move(record));
  peakBodies_ = std::max(peakBodies_, bodies_.size());
  ownersDirty_ = true;
}

void World::Remove(RigidBody& body) {
  BodyRecord* record = body.record_;
  if (!record) return;
  DestroyBody(*record);
  for (auto& c : colliders_)
    if (c->owner == record) c->owner = nullptr;
  Recycle(bodies_, record, spareBodies_);
  body.record_ = nullptr;
  body.world_ = nullptr;
  ownersDirty_ = true;
}

void World::Add(Collider& collider) {
  MakeGeometry(collider);
  auto record = Reuse(colliders_, spareColliders_);
  record->component = &collider;
  record->box = dynamic_cast<const BoxCollider*>(&collider);
  record->sceneObject = &collider.object();
  record->order = nextOrder_++;
  collider.record_ = record.get();
  collider.world_ = this;
  colliders_.push_back(std::move(record));
  peakColliders_ = std::max(peakColliders_, colliders_.size());
  newColliders_ = true;
}

void World::Remove(Collider& collider) {
  ColliderRecord* record = collider.record_;
  if (!record) return;
  TakeOut(*record);
  Recycle(colliders_, record, spareColliders_);
  collider.record_ = nullptr;
  collider.world_ = nullptr;
}

// ---- building --------------------------------------------------------------------------------

bool World::MakeShape(ColliderRecord& c, bool onBody, btTransform& pose) {
  const Collider& collider = *c.component;
  const Transform& t = collider.transform();
  const Vec3 scale = glm::abs(t.lossyScale());
  c.shape.reset();
  c.triangles.reset();
  c.builtVersion = collider.version_;
  c.builtTrigger = collider.isTrigger_;
  c.builtScale = t.lossyScale();
  if (const auto* box = dynamic_cast<const BoxCollider*>(&collider)) {
    const Vec3 half = glm::max(glm::abs(box->size() * scale) * 0.5f, Vec3(kMinimumHalfExtent));
    btBoxShape& shape = c.shape.makeBox(ToBt(half));
    // A box keeps its outer size; a smaller margin keeps small boxes' corners sharp.
    shape.setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    c.volume = 8.0f * half.x * half.y * half.z;
    pose = Pose(t.TransformPoint(box->center()), t.rotation());
    return true;
  }
  const auto* meshCollider = dynamic_cast<const MeshCollider*>(&collider);
  if (!meshCollider) return false;
  const MeshGeometry& mesh = GeometryOf(meshCollider->mesh(), scale);
  if (mesh.indices.size() < 3) return false;
  pose = Pose(t.position(), t.rotation());
  c.volume = mesh.volume;
  if (onBody || collider.isTrigger_ || meshCollider->convex()) {
    auto hull = std::make_unique<btConvexHullShape>(&mesh.hull[0].x(), static_cast<int>(mesh.hull.size()),
                                                    static_cast<int>(sizeof(btVector3)));
    hull->setMargin(kHullMargin);
    c.shape.own(std::move(hull));
    return true;
  }
  // The kept geometry lives for the run and never moves: Bullet reads it there (the array's
  // pointers are not const, but a static mesh's are only ever read).
  static_assert(sizeof(Vec3) == 3 * sizeof(btScalar), "vertices are handed to Bullet as packed floats");
  c.triangles = std::make_unique<btTriangleIndexVertexArray>(
      static_cast<int>(mesh.indices.size() / 3), reinterpret_cast<int*>(const_cast<uint32_t*>(mesh.indices.data())),
      static_cast<int>(3 * sizeof(uint32_t)), static_cast<int>(mesh.positions.size()),
      const_cast<float*>(&mesh.positions[0].x), static_cast<int>(sizeof(Vec3)));
  c.shape.own(std::make_unique<btBvhTriangleMeshShape>(c.triangles.get(), true));
  return true;
}

void World::BuildStatic(ColliderRecord& c) {
  TakeOut(c);
  btTransform pose;
  if (!MakeShape(c, false, pose)) return;
  c.object.make();
  c.object->setCollisionShape(c.shape.get());
  c.object->setWorldTransform(pose);
  c.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                              (c.builtTrigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
  c.object->setFriction(kFriction);
  c.object->setRestitution(0.0f);
  c.object->setUserIndex(kColliderObject);
  c.object->setUserPointer(&c);
  // Static objects count as asleep: Bullet then skips them against sleeping bodies and when
  // refreshing bounds.
  c.object->setActivationState(ISLAND_SLEEPING);
  world_->addCollisionObject(c.object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  c.role = ColliderRecord::Role::Static;
  c.chain.Capture(c.component->transform(), nullptr);
}

void World::MoveStatic(ColliderRecord& c) {
  const Transform& t = c.component->transform();
  if (t.lossyScale() != c.builtScale) return BuildStatic(c);
  c.object->setWorldTransform(c.box ? Pose(t.TransformPoint(c.box->center()), t.rotation()) : ObjectPose(t));
  WakeTouching(c.object.get());  // before the bounds move, so both the old and the new are searched
  world_->updateSingleAabb(c.object.get());
  c.chain.Capture(t, nullptr);
}

void World::WakeTouching(const btCollisionObject* object) {
  // Whatever touches the object overlaps its bounds where it was (the broadphase still holds
  // them) or where it is now. Only bodies wake, and they are few, so each body's box in the
  // broadphase tree is tested: the same bodies a search of the whole tree would find (a tree
  // box holds the boxes below it), without walking the statics' tree for a prop that moves
  // every step.
  btVector3 lo, hi;
  object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
  if (const btBroadphaseProxy* proxy = object->getBroadphaseHandle()) {
    lo.setMin(proxy->m_aabbMin);
    hi.setMax(proxy->m_aabbMax);
  }
  const btDbvtVolume bounds = btDbvtVolume::FromMM(lo, hi);
  for (const auto& bp : bodies_) {
    btRigidBody* body = bp->body.get();
    if (!body || bp->kinematic) continue;
    const auto* proxy = static_cast<const btDbvtProxy*>(body->getBroadphaseHandle());
    if (proxy && proxy->leaf && Intersect(proxy->leaf->volume, bounds)) body->activate(true);
  }
}

void World::TakeOut(ColliderRecord& c) {
  switch (c.role) {
    case ColliderRecord::Role::Out: return;
    case ColliderRecord::Role::Static:
      WakeTouching(c.object.get());
      world_->removeCollisionObject(c.object.get());
      break;
    case ColliderRecord::Role::Solid:
      // The body rebuilds before the next step; until then its compound must not keep the shape.
      c.owner->compound->removeChildShape(c.shape.get());
      std::replace(c.owner->parts.begin(), c.owner->parts.end(), &c, static_cast<ColliderRecord*>(nullptr));
      c.owner->shapeDirty = true;
      break;
    case ColliderRecord::Role::Trigger:
      c.owner->triggerCompound->removeChildShape(c.shape.get());
      std::replace(c.owner->triggers.begin(), c.owner->triggers.end(), &c, static_cast<ColliderRecord*>(nullptr));
      c.owner->shapeDirty = true;
      break;
  }
  c.object.reset();
  c.shape.reset();
  c.triangles.reset();
  c.role = ColliderRecord::Role::Out;
}

void World::DestroyBody(BodyRecord& b) {
  if (b.body) {
    if (!b.kinematic) {
      b.component->velocity_ = ToVec(b.body->getLinearVelocity());
      b.component->angularVelocity_ = ToVec(b.body->getAngularVelocity());
    }
    WakeTouching(b.body.get());
    world_->removeRigidBody(b.body.get());
    b.body.reset();
  }
  b.compound.reset();
  b.sweep.reset();
  for (ColliderRecord* c : b.parts) {
    if (!c) continue;
    c->shape.reset();
    c->role = ColliderRecord::Role::Out;
  }
  if (b.triggerObject) {
    world_->removeCollisionObject(b.triggerObject.get());
    b.triggerObject.reset();
  }
  b.triggerCompound.reset();
  for (ColliderRecord* c : b.triggers) {
    if (!c) continue;
    c->shape.reset();
    c->role = ColliderRecord::Role::Out;
  }
  b.parts.clear();
  b.triggers.clear();
  b.shapeDirty = true;
}

void World::BuildBody(BodyRecord& b) {
  DestroyBody(b);
  RigidBody& rb = *b.component;
  const Transform& t = rb.transform();
  const btTransform pose = ObjectPose(t);
  const btTransform toObject = pose.inverse();
  b.kinematic = rb.isKinematic_;
  b.builtScale = t.lossyScale();

  // Parts and triggers in creation order, in the object's frame for now.
  std::vector<btTransform>& partPoses = partPoses_;
  partPoses.clear();
  for (auto& cp : colliders_) {
    ColliderRecord& c = *cp;
    if (c.owner != &b || !c.component->isActiveAndEnabled()) continue;
    btTransform world;
    if (!MakeShape(c, true, world)) continue;
    c.local = toObject * world;
    c.chain.Capture(c.component->transform(), &t);
    if (c.builtTrigger) {
      b.triggers.push_back(&c);
    } else {
      b.parts.push_back(&c);
      partPoses.push_back(c.local);
    }
  }

  // Mass spreads over the solid parts by volume; the body's frame is their principal frame.
  const float mass = std::max(rb.mass_, 1e-6f);
  b.compound.make(false, static_cast<int>(b.parts.size()));
  btVector3 inertia = b.unitInertia = btVector3(1.0f, 1.0f, 1.0f) / 6.0f;
  b.principal.setIdentity();
  if (b.parts.size() == 1) {
    b.principal = partPoses[0];
    b.parts[0]->shape->calculateLocalInertia(mass, inertia);
  } else if (!b.parts.empty()) {
    float total = 0.0f;
    for (const ColliderRecord* c : b.parts) total += c->volume;
    std::vector<btScalar>& masses = partMasses_;
    masses.clear();
    for (const ColliderRecord* c : b.parts)
      masses.push_back(total > 0.0f ? mass * c->volume / total : mass / static_cast<float>(b.parts.size()));
    btCompoundShape inObjectFrame(false, static_cast<int>(b.parts.size()));
    for (size_t i = 0; i < b.parts.size(); ++i) inObjectFrame.addChildShape(partPoses[i], b.parts[i]->shape.get());
    inObjectFrame.calculatePrincipalAxisTransform(masses.data(), b.principal, inertia);
  }
  if (!b.parts.empty()) b.unitInertia = inertia / mass;
  const btTransform fromPrincipal = b.fromPrincipal = b.principal.inverse();
  for (size_t i = 0; i < b.parts.size(); ++i) {
    ColliderRecord& c = *b.parts[i];
    c.local = fromPrincipal * partPoses[i];
    b.compound->addChildShape(c.local, c.shape.get());
    c.role = ColliderRecord::Role::Solid;
  }
  for (ColliderRecord* c : b.triggers) c->local = fromPrincipal * c->local;

  btRigidBody::btRigidBodyConstructionInfo info(b.kinematic ? 0.0f : mass, nullptr, b.compound.get(),
                                                b.kinematic ? btVector3(0, 0, 0) : b.unitInertia * mass);
  info.m_startWorldTransform = pose * b.principal;
  info.m_friction = kFriction;
  info.m_restitution = 0.0f;
  info.m_linearDamping = 0.0f;
  info.m_angularDamping = 0.0f;
  info.m_linearSleepingThreshold = kSleepLinear;
  info.m_angularSleepingThreshold = kSleepAngular;
  btRigidBody& body = b.body.make(info);
  body.setUserIndex(kBodyObject);
  body.setUserPointer(&b);
  // No world gravity and no gyroscopic term: BeforeStep owns every velocity change, so a
  // frozen axis stays frozen.
  body.setFlags(BT_DISABLE_WORLD_GRAVITY);
  body.setGravity(btVector3(0, 0, 0));
  if (b.kinematic) {
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    body.forceActivationState(DISABLE_DEACTIVATION);
  } else {
    body.setLinearVelocity(ToBt(rb.velocity_));
    body.setAngularVelocity(ToBt(rb.angularVelocity_));
    // A step longer than the sphere that fits inside the body is swept (StopAtWalls).
    if (!b.parts.empty()) {
      btVector3 lo, hi;
      b.compound->getAabb(btTransform::getIdentity(), lo, hi);
      const btVector3 half = (hi - lo) * 0.5f;
      const float radius = std::min({half.x(), half.y(), half.z()});
      if (radius > 0.0f) {
        b.innerRadius = radius;
        b.sweep.make(radius * 0.9f);
      }
    }
  }
  world_->addRigidBody(&body, btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  ApplyFactors(b);

  if (!b.triggers.empty()) {
    b.triggerCompound.make(false, static_cast<int>(b.triggers.size()));
    for (ColliderRecord* c : b.triggers) {
      b.triggerCompound->addChildShape(c->local, c->shape.get());
      c->role = ColliderRecord::Role::Trigger;
    }
    b.triggerObject.make();
    b.triggerObject->setCollisionShape(b.triggerCompound.get());
    b.triggerObject->setWorldTransform(body.getWorldTransform());
    b.triggerObject->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    b.triggerObject->setUserIndex(kBodyTriggers);
    b.triggerObject->setUserPointer(&b);
    world_->addCollisionObject(b.triggerObject.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
  }
  b.chain.Capture(t, nullptr);
  b.shapeDirty = false;
  b.partsMoved = false;
}

void World::ApplyMass(BodyRecord& b) {
  if (b.kinematic) return;
  const float mass = std::max(b.component->mass_, 1e-6f);
  b.body->setMassProps(mass, b.unitInertia * mass);
  b.body->updateInertiaTensor();
  b.body->activate(true);
}

void World::ApplyFactors(BodyRecord& b) {
  const RigidBody& rb = *b.component;
  const Constraints c = rb.constraints_;
  const bool free = rb.freezeRotation_;
  b.body->setLinearFactor(Factors(c.positionFrozen(0), c.positionFrozen(1), c.positionFrozen(2)));
  b.body->setAngularFactor(Factors(free || c.rotationFrozen(0), free || c.rotationFrozen(1), free || c.rotationFrozen(2)));
  if (!b.kinematic) {
    b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
    b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
  }
}

void World::MoveParts(BodyRecord& b) {
  const Transform& t = b.component->transform();
  const btTransform toPrincipal = (ObjectPose(t) * b.principal).inverse();
  auto place = [&](ColliderRecord& c) {
    const Transform& ct = c.component->transform();
    if (ct.lossyScale() != c.builtScale) return false;
    c.local = toPrincipal * (c.box ? Pose(ct.TransformPoint(c.box->center()), ct.rotation()) : ObjectPose(ct));
    c.chain.Capture(ct, &t);
    return true;
  };
  for (size_t i = 0; i < b.parts.size(); ++i) {
    if (!b.parts[i]) continue;
    if (!place(*b.parts[i])) return BuildBody(b);
    b.compound->updateChildTransform(static_cast<int>(i), b.parts[i]->local, false);
  }
  b.compound->recalculateLocalAabb();
  for (size_t i = 0; i < b.triggers.size(); ++i) {
    if (!b.triggers[i]) continue;
    if (!place(*b.triggers[i])) return BuildBody(b);
    b.triggerCompound->updateChildTransform(static_cast<int>(i), b.triggers[i]->local, false);
  }
  if (b.triggerCompound) b.triggerCompound->recalculateLocalAabb();
  b.body->activate(true);
}

void World::Teleport(BodyRecord& b) {
  Transform& t = b.component->transform();
  if (!IsFinite(t.position()) || !IsFinite(t.rotation()) || !IsFinite(t.lossyScale())) {
    // A non-finite pose would spread NaN through every body it touches: the body stays where it
    // was and its object is put back there.
    log::Warning("physics: ", b.component->object().path(), ": refused a non-finite position, rotation or scale");
    const btTransform pose = b.body->getCenterOfMassTransform() * b.principal.inverse();
    t.set_position(ToVec(pose.getOrigin()));
    t.set_rotation(ToQuat(pose.getRotation()));
    b.chain.Capture(t, nullptr);
    return;
  }
  if (t.lossyScale() != b.builtScale) return BuildBody(b);
  const btTransform frame = ObjectPose(t) * b.principal;
  if (b.kinematic) {
    // Only the current pose: Bullet derives the kinematic velocity from the previous one.
    b.body->setWorldTransform(frame);
  } else {
    b.body->setCenterOfMassTransform(frame);
    b.body->activate(true);
  }
  b.chain.Capture(t, nullptr);
}

void World::ResolveOwners(bool all) {
  if (all) ownersDirty_ = false;
  newColliders_ = false;
  for (auto& cp : colliders_) {
    ColliderRecord& c = *cp;
    if (!all && !c.ownerUnknown) continue;
    c.ownerUnknown = false;
    BodyRecord* owner = nullptr;
    for (const Transform* t = &c.component->transform(); t && !owner; t = t->parent())
      if (const RigidBody* rb = t->object().GetComponent<RigidBody>(); rb && rb->record_) owner = rb->record_;
    const bool reparented = c.chainStatus == PoseChain::Status::Reparented;
    c.chainStatus = PoseChain::Status::Same;
    if (owner == c.owner && !reparented) continue;
    // Rebuilt from scratch, with its new chain of transforms.
    if (c.owner) c.owner->shapeDirty = true;
    TakeOut(c);
    c.owner = owner;
    if (owner) owner->shapeDirty = true;
  }
}

// ---- the step --------------------------------------------------------------------------------

void World::SyncCollider(ColliderRecord& c) {
  const Collider& collider = *c.component;
  const bool in = c.role != ColliderRecord::Role::Out;
  c.chainStatus = in ? c.chain.Compare() : PoseChain::Status::Same;
  if (c.chainStatus == PoseChain::Status::Reparented) {
    c.ownerUnknown = true;  // it may belong to another body now
    newColliders_ = true;
    return;
  }
  const bool wanted = collider.isActiveAndEnabled();
  const bool changed = c.builtVersion != collider.version_ || c.builtTrigger != collider.isTrigger_;
  if (c.owner) {
    if (wanted != in || (in && changed)) c.owner->shapeDirty = true;
    else if (in && c.chainStatus == PoseChain::Status::Moved) c.owner->partsMoved = true;
  } else if (!wanted) {
    TakeOut(c);
  } else if (!in || changed) {
    BuildStatic(c);
  } else if (c.chainStatus == PoseChain::Status::Moved) {
    MoveStatic(c);
  }
}

void World::Sync() {
  if (ownersDirty_ || newColliders_) ResolveOwners(ownersDirty_);
  // Every collider is looked at every step, so the memory of the ones ahead is fetched early.
  constexpr size_t kAhead = 4;
  const size_t count = colliders_.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + 2 * kAhead < count) __builtin_prefetch(colliders_[i + 2 * kAhead].get());
    if (i + kAhead < count) {
      const ColliderRecord* ahead = colliders_[i + kAhead].get();
      __builtin_prefetch(ahead->component);
      __builtin_prefetch(ahead->sceneObject);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead->sceneObject) + 64);
      __builtin_prefetch(reinterpret_cast<const char*>(ahead->sceneObject) + 128);
    }
    ColliderRecord& c = *colliders_[i];
    if (Quiet(c)) {
      c.chainStatus = PoseChain::Status::Same;  // as SyncCollider would find it
      continue;
    }
    SyncCollider(c);
  }
  if (newColliders_) {
    ResolveOwners(false);
    for (auto& c : colliders_)
      if (c->role == ColliderRecord::Role::Out) SyncCollider(*c);
  }

  for (auto& bp : bodies_) {
    BodyRecord& b = *bp;
    RigidBody& rb = *b.component;
    if (!rb.isActiveAndEnabled()) {
      if (b.body) DestroyBody(b);
      rb.pendingForce_ = rb.pendingTorque_ = Vec3(0.0f);  // forces act on bodies in the world only
      continue;
    }
    if (!b.body || b.shapeDirty || (rb.changes_ & RigidBody::kKinematicChanged) || b.kinematic != rb.isKinematic_) {
      BuildBody(b);
    } else {
      if (rb.changes_ & RigidBody::kMassChanged) ApplyMass(b);
      if (rb.changes_ & RigidBody::kFactorsChanged) ApplyFactors(b);
      if (b.partsMoved) MoveParts(b);
      if (b.body && b.chain.Compare() != PoseChain::Status::Same) Teleport(b);
    }
    rb.changes_ = 0;
    b.partsMoved = false;
  }
}

void World::BeforeStep(float dt) {
  for (auto& bp : bodies_) {
    BodyRecord& b = *bp;
    if (!b.body) continue;
    RigidBody& rb = *b.component;
    btRigidBody& body = *b.body;
    const Vec3 force = rb.pendingForce_, torque = rb.pendingTorque_;
    rb.pendingForce_ = rb.pendingTorque_ = Vec3(0.0f);
    b.awake = !b.kinematic && body.isActive();
    b.stepStart = body.getWorldTransform().getOrigin();
    if (b.awake) {
      btVector3 v = body.getLinearVelocity();
      btVector3 w = body.getAngularVelocity();
      // Contacts found in this step are where the body stood as it began: so is this velocity.
      b.stepVelocity = ToVec(v);
      b.stepAngularVelocity = ToVec(w);
      if (rb.useGravity_) v += ToBt(gravity_) * dt;
      v += ToBt(force) * (body.getInvMass() * dt);
      w += body.getInvInertiaTensorWorld() * ToBt(torque) * dt;
      v *= body.getLinearFactor();
      w *= body.getAngularFactor();
      v *= std::clamp(1.0f - rb.drag_ * dt, 0.0f, 1.0f);
      w *= std::clamp(1.0f - rb.angularDrag_ * dt, 0.0f, 1.0f);
      const float speed = w.length();
      if (speed > rb.maxAngularVelocity_) w *= rb.maxAngularVelocity_ / speed;
      body.setLinearVelocity(v);
      body.setAngularVelocity(w);
    } else {
      b.stepVelocity = b.stepAngularVelocity = Vec3(0.0f);
    }
    if (b.triggerObject) {
      // Asleep with its body: Bullet then skips it against static colliders.
      b.triggerObject->setWorldTransform(body.getWorldTransform());
      b.triggerObject->setActivationState(b.kinematic || body.isActive() ? ACTIVE_TAG : ISLAND_SLEEPING);
    }
  }
}

void World::AfterStep() {
  for (auto& bp : bodies_) {
    BodyRecord& b = *bp;
    if (!b.body) continue;
    RigidBody& rb = *b.component;
    btRigidBody& body = *b.body;
    // The component's copies serve content reads (automation "get") and rebuilds.
    rb.velocity_ = ToVec(body.getLinearVelocity());
    rb.angularVelocity_ = ToVec(body.getAngularVelocity());
    if (!b.awake) continue;
    // Contacts may have spun it past its cap or along a frozen axis.
    btVector3 w = body.getAngularVelocity() * body.getAngularFactor();
    const float speed = w.length();
    if (speed > rb.maxAngularVelocity_) w *= rb.maxAngularVelocity_ / speed;
    body.setAngularVelocity(w);
    body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
    StopAtWalls(b);
    rb.velocity_ = ToVec(body.getLinearVelocity());
    rb.angularVelocity_ = ToVec(w);
    const btTransform pose = body.getWorldTransform() * b.fromPrincipal;
    Transform& t = rb.transform();
    t.set_position(ToVec(pose.getOrigin()));
    t.set_rotation(ToQuat(pose.getRotation()));
    b.chain.Capture(t, nullptr);
  }
}

namespace {

// The first static or kinematic solid a sphere meets along a step, ignoring surfaces it only
// grazes (approaching them by less than kGrazing units in the step) or leaves, so fast bodies
// still slide along floors and walls.
struct WallSweep : btCollisionWorld::ClosestConvexResultCallback {
  static constexpr float kGrazing = 0.01f;
  WallSweep(const BodyRecord& self, const btVector3& from, const btVector3& to)
      : ClosestConvexResultCallback(from, to), self_(self), motion_(to - from) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!o->hasContactResponse()) return false;  // triggers
    if (const BodyRecord* b = BodyOf(o)) return b != &self_ && b->kinematic;
    return RecordOf(o) != nullptr;
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& hit, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace ? hit.m_hitNormalLocal
                                           : hit.m_hitCollisionObject->getWorldTransform().getBasis() * hit.m_hitNormalLocal;
    if (n.dot(motion_) >= -kGrazing) return 1.0f;
    return ClosestConvexResultCallback::addSingleResult(hit, normalInWorldSpace);
  }

  const BodyRecord& self_;
  btVector3 motion_;
};

}  // namespace

// Continuous collision for fast bodies (Bullet's own skips compound shapes): a sphere that
// fits inside the body is swept along the step, its front just behind the body's leading
// point; if it meets a wall, the step is cut back to where the body's front dips into the wall
// by a tenth of the sphere's size (so the next step finds the contact), and the velocity into
// the wall is dropped. The contact takes over from there.
void World::StopAtWalls(BodyRecord& b) {
  if (!b.sweep) return;
  btRigidBody& body = *b.body;
  const btVector3 to = body.getWorldTransform().getOrigin();
  const btVector3 motion = to - b.stepStart;
  const float radius = b.innerRadius;
  if (motion.length2() <= radius * radius) return;
  const btVector3 direction = motion.normalized();
  // How far the body reaches ahead of its centre of mass, along the motion.
  float reach = 0.0f;
  for (int i = 0; i < b.compound->getNumChildShapes(); ++i) {
    const auto* part = static_cast<const btConvexShape*>(b.compound->getChildShape(i));
    const btTransform frame = body.getWorldTransform() * b.compound->getChildTransform(i);
    const btVector3 tip = frame * part->localGetSupportingVertex(direction * frame.getBasis());
    reach = std::max(reach, (tip - to).dot(direction));
  }
  const btVector3 lead = direction * (reach - radius);
  WallSweep sweep(b, b.stepStart + lead, to + lead);
  world_->convexSweepTest(b.sweep.get(), btTransform(btQuaternion::getIdentity(), b.stepStart + lead),
                          btTransform(btQuaternion::getIdentity(), to + lead), sweep);
  if (!sweep.hasHit()) return;
  btTransform pose = body.getWorldTransform();
  pose.setOrigin(b.stepStart + motion * sweep.m_closestHitFraction);
  body.setWorldTransform(pose);
  body.setInterpolationWorldTransform(pose);
  const btVector3 n = sweep.m_hitNormalWorld;
  const btVector3 v = body.getLinearVelocity();
  if (v.dot(n) < 0.0f) body.setLinearVelocity(v - n * v.dot(n));
}

ColliderRecord* World::ColliderAt(const btCollisionObject* object, int childIndex) const {
  if (ColliderRecord* c = RecordOf(object)) return c;
  const BodyRecord* b = BodyOf(object);
  const BodyRecord* t = b ? nullptr : TriggersOf(object);
  if (!b && !t) return nullptr;
  const std::vector<ColliderRecord*>& children = b ? b->parts : t->triggers;
  if (childIndex >= 0 && static_cast<size_t>(childIndex) < children.size()) return children[static_cast<size_t>(childIndex)];
  return children.size() == 1 ? children[0] : nullptr;
}

Vec3 World::VelocityAt(const ColliderRecord& c, const btVector3& point) const {
  const BodyRecord* b = c.owner;
  if (!b || !b->body) return Vec3(0.0f);
  const btVector3 arm = point - b->body->getCenterOfMassPosition();
  if (b->kinematic) return ToVec(b->body->getLinearVelocity() + b->body->getAngularVelocity().cross(arm));
  return b->stepVelocity + glm::cross(b->stepAngularVelocity, ToVec(arm));
}

void World::FindEvents() {
  candidates_.clear();
  const int manifolds = dispatcher_->getNumManifolds();
  for (int i = 0; i < manifolds; ++i) {
    // A manifold holds the points of one pair of colliders (compounds keep one per child):
    // its deepest point stands for it.
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    const btManifoldPoint* deepest = nullptr;
    for (int j = 0; j < m->getNumContacts(); ++j) {
      const btManifoldPoint& p = m->getContactPoint(j);
      if (!deepest || p.getDistance() < deepest->getDistance()) deepest = &p;
    }
    if (!deepest || deepest->getDistance() > kKeepDistance) continue;
    const btManifoldPoint& p = *deepest;
    ColliderRecord* c0 = ColliderAt(m->getBody0(), p.m_index0);
    ColliderRecord* c1 = ColliderAt(m->getBody1(), p.m_index1);
    if (!c0 || !c1 || c0 == c1) continue;
    const btVector3 point = (p.getPositionWorldOnA() + p.getPositionWorldOnB()) * 0.5f;
    if (c0->order < c1->order) candidates_.push_back({c0, c1, p.getDistance(), point, p.m_normalWorldOnB});
    else candidates_.push_back({c1, c0, p.getDistance(), point, -p.m_normalWorldOnB});
  }
  // Pairs in creation order, each with its deepest point first.
  std::sort(candidates_.begin(), candidates_.end(), [](const Touch& x, const Touch& y) {
    if (x.a->order != y.a->order) return x.a->order < y.a->order;
    if (x.b->order != y.b->order) return x.b->order < y.b->order;
    return x.distance < y.distance;
  });
  next_.clear();
  for (size_t i = 0; i < candidates_.size(); ++i) {
    const Touch& t = candidates_[i];
    if (i > 0 && candidates_[i - 1].a == t.a && candidates_[i - 1].b == t.b) continue;
    const PairKey key{t.a->order, t.b->order, t.a->builtTrigger || t.b->builtTrigger};
    const bool was = std::binary_search(touching_.begin(), touching_.end(), key);
    if (t.distance > (was ? kKeepDistance : kBeginDistance)) continue;
    next_.push_back(key);
    if (was) continue;
    PairEvent e;
    e.a = t.a->component;
    e.b = t.b->component;
    e.bodyA = t.a->owner ? t.a->owner->component : nullptr;
    e.bodyB = t.b->owner ? t.b->owner->component : nullptr;
    e.trigger = std::get<2>(key);
    e.point = ToVec(t.point);
    e.normal = ToVec(t.normal);
    e.velocityA = VelocityAt(*t.a, t.point);
    e.velocityB = VelocityAt(*t.b, t.point);
    events_.push_back(std::move(e));
  }
  touching_.swap(next_);
}

void World::Step(float dt) {
  events_.clear();
  Sync();
  BeforeStep(dt);
  // One step of exactly dt: no sub-steps, no interpolation.
  world_->stepSimulation(dt, 0, dt);
  AfterStep();
  FindEvents();
}

}  // namespace flipstick::physics_detail
