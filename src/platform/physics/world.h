#pragma once
// The Bullet side of the physics: private to platform/physics, the only folder that includes
// Bullet. Components register here; each physics step the world catches up with the scene
// (new, changed, moved, enabled or disabled colliders and bodies), applies the bodies' own
// velocity changes, steps Bullet once by the fixed step, writes poses back and lists the
// contact and trigger pairs that began touching.
//
// A static collider whose transform moves (the road's sliding and turning props) stays a
// static object: it is put in its new place, its bounds follow and the bodies near it wake. It
// carries no velocity into contacts, which is how those props push; a kinematic body would hand
// its speed to what it touches and play differently. A collider with nothing to do costs one
// inline check a step (Quiet).
//
// One Bullet world serves the loaded scenes (the active one and the objects kept across
// loads). A scene load tears it down and builds a fresh one from the surviving components, so
// a scene behaves the same whatever was loaded before it.
#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/kept_object.h"
#include "platform/scene/handle.h"
#include "platform/scene/transform.h"

namespace flipstick {
class BoxCollider;
class Collider;
class Object;
class RigidBody;
class Transform;
}  // namespace flipstick

namespace flipstick::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 ToVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// The local poses and parents from one transform up to (not including) `stop`, or to the
// root. Comparing it with the live transforms tells whether anything moved it, exactly and
// without computing world matrices.
class PoseChain {
 public:
  enum class Status { Same, Moved, Reparented };
  void Capture(const Transform& from, const Transform* stop);
  // Room for `links` links past the first: objects nest a few levels deep at most.
  void Reserve(size_t links) { rest_.reserve(links); }
  // As new, keeping the storage of its longer links.
  void Clear() {
    first_ = Link{};
    rest_.clear();
  }
  Status Compare() const;
  // Compare() == Same, without a call for the usual chain of one link: asked of every
  // collider every step.
  bool Unchanged() const {
    if (!first_.transform) return true;
    return rest_.empty() ? first_.Same() : Compare() == Status::Same;
  }

 private:
  struct Link {
    const Transform* transform = nullptr;
    const Transform* parent = nullptr;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
    Status Compare() const;
    bool Same() const {
      // Bit for bit: cheaper than comparing floats one by one, and any write that changes a
      // bit (even -0 for 0) is a move worth following.
      return transform->parent() == parent && std::memcmp(&transform->localPosition(), &position, sizeof(Vec3)) == 0 &&
             std::memcmp(&transform->localRotation(), &rotation, sizeof(Quat)) == 0 &&
             std::memcmp(&transform->localScale(), &scale, sizeof(Vec3)) == 0;
    }
  };
  // Most chains are one link (a root object, or a part right under its body): kept inline,
  // so checking every collider each step touches little memory.
  Link first_;
  std::vector<Link> rest_;
};

struct BodyRecord;

struct ColliderRecord {
  enum class Role : uint8_t {
    Out,      // not in the world
    Static,   // its own static collision object
    Solid,    // a child shape of its body's compound of solid colliders
    Trigger,  // a child shape of its body's compound of triggers, carried along with the body
  };
  Collider* component = nullptr;
  const BoxCollider* box = nullptr;     // the component when it is a box, found once
  const Object* sceneObject = nullptr;  // the component's, for the checks of every step
  uint64_t order = 0;  // creation order: the order events are delivered in
  BodyRecord* owner = nullptr;
  Role role = Role::Out;
  bool builtTrigger = false;
  uint32_t builtVersion = 0;
  std::unique_ptr<btTriangleIndexVertexArray> triangles;  // a triangle mesh's view of its kept geometry
  btTransform local = btTransform::getIdentity();  // Solid, Trigger: in the body's centre-of-mass frame
  PoseChain chain;  // up to the body's object, or to the root when static
  PoseChain::Status chainStatus = PoseChain::Status::Same;
  bool ownerUnknown = true;  // new: which body it belongs to is found at the next step
  Vec3 builtScale{1.0f};  // the object's world scale the shape was built for
  float volume = 0.0f;    // Solid: its share of the body's mass
  // Last, away from what every step reads (the object goes before the shape it holds).
  KeptShape shape;
  Kept<btCollisionObject> object;  // Static role

  // As new, keeping the storage of its lists and Bullet objects.
  void Clear();
};

struct BodyRecord {
  RigidBody* component = nullptr;
  uint64_t order = 0;
  Kept<btCompoundShape> compound;
  Kept<btRigidBody> body;  // in the world whenever it exists
  // The triggers ride in one collision object that follows the body (Bullet's response flag
  // is per object, so they cannot share the body's).
  Kept<btCompoundShape> triggerCompound;
  Kept<btCollisionObject> triggerObject;
  std::vector<ColliderRecord*> parts;     // by child index in `compound`
  std::vector<ColliderRecord*> triggers;  // by child index in `triggerCompound`
  btTransform principal = btTransform::getIdentity();  // centre-of-mass frame in the object's frame
  btTransform fromPrincipal = btTransform::getIdentity();  // its inverse
  btVector3 unitInertia{1.0f / 6.0f, 1.0f / 6.0f, 1.0f / 6.0f};  // principal inertia per unit of mass
  PoseChain chain;  // the object up to the root
  Vec3 builtScale{1.0f};
  bool kinematic = false;
  Kept<btSphereShape> sweep;  // fits inside the body: swept along fast steps
  float innerRadius = 0.0f;               // of the largest sphere its bounds hold
  bool shapeDirty = true;  // rebuild before the next step
  bool partsMoved = false;
  bool awake = false;  // simulated in this step
  Vec3 stepVelocity{0.0f};  // the velocities this step started from
  Vec3 stepAngularVelocity{0.0f};
  btVector3 stepStart{0, 0, 0};  // the centre of mass as this step began

  // As new, keeping the storage of its lists and Bullet objects.
  void Clear();
};

// A pair that began touching in the last step, lower creation order first.
struct PairEvent {
  Ref<Collider> a, b;
  Ref<RigidBody> bodyA, bodyB;
  bool trigger = false;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};  // from b toward a
  Vec3 velocityA{0.0f}, velocityB{0.0f};  // of each side at the point, as the step began
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  void Add(RigidBody& body);
  void Remove(RigidBody& body);
  void Add(Collider& collider);
  void Remove(Collider& collider);
  // A record kept ready for a body or collider of an instance prepared ahead of play, so that
  // its creation in play takes nothing from the heap.
  void PrepareBody();
  void PrepareCollider(const Collider& collider);
  size_t spareBodies() const { return spareBodies_.size(); }
  size_t spareColliders() const { return spareColliders_.size(); }

  // One step of `dt` seconds; afterwards TakeEvents gives the pairs that began touching.
  void Step(float dt);
  // Hands over the events of the last step (swapped into `out`, which is cleared first).
  void TakeEvents(std::vector<PairEvent>& out) {
    out.clear();
    out.swap(events_);
  }
  // Drops every Bullet object and starts a fresh world; surviving components rebuild at the
  // next step.
  void Reset();

  const Vec3& gravity() const { return gravity_; }
  void set_gravity(const Vec3& g) { gravity_ = g; }
  size_t bodyCount() const { return bodies_.size(); }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  struct Filter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
  };
  // A contact point between two colliders, lower creation order first.
  struct Touch {
    ColliderRecord* a;
    ColliderRecord* b;
    float distance;
    btVector3 point;
    btVector3 normal;  // from b toward a
  };
  // A pair by its colliders' creation orders, and whether it touches as a trigger (a collider
  // switched between solid and trigger touches anew).
  using PairKey = std::tuple<uint64_t, uint64_t, bool>;

  template <class Record>
  static std::unique_ptr<Record> Reuse(std::vector<std::unique_ptr<Record>>& live, std::vector<std::unique_ptr<Record>>& spare);
  void MakeGeometry(const Collider& collider);
  template <class Record>
  static void KeepReady(std::vector<std::unique_ptr<Record>>& live, std::vector<std::unique_ptr<Record>>& spare);
  template <class Record>
  static void Recycle(std::vector<std::unique_ptr<Record>>& live, Record* record, std::vector<std::unique_ptr<Record>>& spare);
  void CreateBulletWorld();
  void DestroyBulletWorld();
  void Sync();
  // Nothing for the step to do: in the world and wanted there as built, and not moved; or out
  // of it and not wanted. Inline: asked of every collider every step.
  static bool Quiet(const ColliderRecord& c) {
    const bool wanted = c.component->isActiveAndEnabled();
    if (c.role == ColliderRecord::Role::Out) return !wanted;
    return wanted && c.builtVersion == c.component->version_ && c.builtTrigger == c.component->isTrigger_ && c.chain.Unchanged();
  }
  // What a collider needs before the step, from its component and transforms.
  void SyncCollider(ColliderRecord& c);
  // Finds the body of every collider (`all`), or of the new ones only.
  void ResolveOwners(bool all);
  void BuildStatic(ColliderRecord& c);
  void MoveStatic(ColliderRecord& c);
  void TakeOut(ColliderRecord& c);
  void BuildBody(BodyRecord& b);
  void DestroyBody(BodyRecord& b);
  void MoveParts(BodyRecord& b);
  void Teleport(BodyRecord& b);
  void ApplyMass(BodyRecord& b);
  void ApplyFactors(BodyRecord& b);
  // Builds the collider's shape for its object's current scale; false when it has none.
  // `pose` receives the shape's world pose.
  bool MakeShape(ColliderRecord& c, bool onBody, btTransform& pose);
  void BeforeStep(float dt);
  void AfterStep();
  void StopAtWalls(BodyRecord& b);
  // Wakes the bodies resting against `object`, which is about to move or leave.
  void WakeTouching(const btCollisionObject* object);
  void FindEvents();
  ColliderRecord* ColliderAt(const btCollisionObject* object, int childIndex) const;
  Vec3 VelocityAt(const ColliderRecord& c, const btVector3& point) const;

  Vec3 gravity_{0.0f, -9.81f, 0.0f};
  uint64_t nextOrder_ = 1;
  bool ownersDirty_ = false;      // bodies came or went, or a collider moved to another parent
  bool newColliders_ = false;
  std::vector<std::unique_ptr<BodyRecord>> bodies_;         // creation order
  std::vector<std::unique_ptr<ColliderRecord>> colliders_;  // creation order
  std::vector<std::unique_ptr<BodyRecord>> spareBodies_;
  std::vector<std::unique_ptr<ColliderRecord>> spareColliders_;
  // The most records live at once since the last reset: spares beyond it go at a reset, so
  // scene after scene of prepared instances does not pile them up.
  size_t peakBodies_ = 0, peakColliders_ = 0;
  std::vector<btTransform> partPoses_;  // BuildBody's, kept for their storage
  std::vector<btScalar> partMasses_;

  Filter filter_;
  std::unique_ptr<btDefaultCollisionConfiguration> configuration_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  std::vector<Touch> candidates_;
  std::vector<PairKey> touching_;  // pairs touching after the last step, sorted
  std::vector<PairKey> next_;
  std::vector<PairEvent> events_;
};

}  // namespace flipstick::physics_detail
