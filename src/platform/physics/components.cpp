// The physics components' own operations; the world does the rest (world.cpp).
#include "platform/log/log.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/physics/world.h"
#include "platform/scene/engine.h"

namespace flipstick {

using physics_detail::ToBt;
using physics_detail::ToVec;

namespace {

// A NaN or infinity in a body's motion spreads to every body it touches and never leaves: such
// a value is refused where it comes in, with a line that says which object sent it.
bool Refuse(const RigidBody& body, const char* what, const Vec3& v) {
  // True means the value was refused and logged; the setters below then return at once, before
  // they have changed anything.
  if (IsFinite(v)) return false;
  log::Warning("physics: ", body.object().path(), ": refused a non-finite ", what, " (", v.x, ", ", v.y, ", ", v.z,
               ")");
  return true;
}

// Null when the engine has no PhysicsSystem, in which case the OnCreate and OnPrepare methods
// below do nothing.
physics_detail::World* WorldOf(Engine& engine) {
  PhysicsSystem* system = engine.system<PhysicsSystem>();
  return system ? &system->world() : nullptr;
}

// Serves both directions: decoding accepts every name here, the combined ones included, while
// encoding writes only the entries that stand for a single bit.
constexpr std::array kConstraintNames{
    std::pair{Constraints::kFreezePositionX, "FreezePositionX"}, std::pair{Constraints::kFreezePositionY, "FreezePositionY"},
    std::pair{Constraints::kFreezePositionZ, "FreezePositionZ"}, std::pair{Constraints::kFreezeRotationX, "FreezeRotationX"},
    std::pair{Constraints::kFreezeRotationY, "FreezeRotationY"}, std::pair{Constraints::kFreezeRotationZ, "FreezeRotationZ"},
    std::pair{Constraints::kFreezePosition, "FreezePosition"},   std::pair{Constraints::kFreezeRotation, "FreezeRotation"},
    std::pair{Constraints::kFreezeAll, "FreezeAll"}};

}  // namespace

// ---- constraints in content --------------------------------------------------------------

namespace detail {

// Accepts one name or an array of names and joins their bits with OR, so repeated or overlapping
// names do no harm and an empty array gives an empty mask. Returns nothing on success, or the list
// of accepted names as the error text.
std::optional<std::string> DecodeConstraints(const Json& j, Constraints& v) {
  auto one = [](const Json& name, uint8_t& mask) {
    if (name.is_string())
      for (const auto& [bits, text] : kConstraintNames)
        if (name.get<std::string>() == text) {
          mask |= bits;
          return true;
        }
    return false;
  };
  std::string expected = "expected a list of";
  // The entry whose bits equal 1 follows a space and the others a comma, so the text reads well
  // only while that entry comes first in the table.
  for (const auto& [bits, text] : kConstraintNames) expected += std::string(bits == 1 ? " " : ", ") + text;
  uint8_t mask = 0;
  if (j.is_array()) {
    for (const Json& name : j)
      if (!one(name, mask)) return expected;
  } else if (!one(j, mask)) {
    return expected;
  }
  // Reached only once each name has matched; a bad name returns earlier and leaves the caller's
  // value as it was.
  v.mask = mask;
  return std::nullopt;
}

Json EncodeConstraints(const Constraints& v) {
  Json out = Json::array();
  // bits & (bits - 1) is zero for a single bit: 4 & 3 is 0, so 4 is written, while 6 & 5 is 4, so
  // a combined entry is skipped. A mask with several bits therefore comes out as one name per bit,
  // and decoding that list gives the same bits back.
  for (const auto& [bits, text] : kConstraintNames)
    if ((bits & (bits - 1)) == 0 && (v.mask & bits)) out.push_back(text);
  return out;
}

}  // namespace detail

// ---- RigidBody ---------------------------------------------------------------------------

void RigidBody::Describe(TypeBuilder<RigidBody>& t) {
  // The fields bind to the members and not to the setters, so a value stored through them runs
  // none of the setters' code.
  t.Field("mass", &RigidBody::mass_)
      .Field("drag", &RigidBody::drag_)
      .Field("angularDrag", &RigidBody::angularDrag_)
      .Field("useGravity", &RigidBody::useGravity_)
      .Field("isKinematic", &RigidBody::isKinematic_)
      .Field("maxAngularVelocity", &RigidBody::maxAngularVelocity_)
      .Field("freezeRotation", &RigidBody::freezeRotation_)
      .Field("constraints", &RigidBody::constraints_)
      .Field("velocity", &RigidBody::velocity_)
      .Field("angularVelocity", &RigidBody::angularVelocity_);
}

void RigidBody::OnCreate() {
  if (physics_detail::World* world = WorldOf(engine())) world->Add(*this);
}

void RigidBody::OnPrepare() {
  // Unlike PrepareCollider, this call is not told which component asks.
  if (physics_detail::World* world = WorldOf(engine())) world->PrepareBody();
}

// Uses the stored world_ instead of looking the system up again, and does nothing when there is
// none.
void RigidBody::OnDestroy() {
  if (world_) world_->Remove(*this);
}

// Bits add up with OR, so a mass change followed by a constraint change leaves both marked. The
// body is woken as well, so that a sleeping one responds to its new settings.
void RigidBody::Changed(uint8_t what) {
  changes_ |= what;
  WakeUp();
}

void RigidBody::set_mass(float mass) {
  mass_ = mass;
  Changed(kMassChanged);
}
// Sets no change bit: drag goes into the velocities of awake bodies at each step, so waking the
// body is enough.
void RigidBody::set_drag(float drag) {
  drag_ = drag;
  WakeUp();
}
void RigidBody::set_angularDrag(float angularDrag) {
  angularDrag_ = angularDrag;
  WakeUp();
}
void RigidBody::set_useGravity(bool useGravity) {
  useGravity_ = useGravity;
  WakeUp();
}
void RigidBody::set_isKinematic(bool isKinematic) {
  // Setting the same value again neither marks a change nor wakes the body.
  if (isKinematic_ == isKinematic) return;
  isKinematic_ = isKinematic;
  Changed(kKinematicChanged);
}
void RigidBody::set_maxAngularVelocity(float radiansPerSecond) {
  // A negative cap becomes zero: -2 is stored as 0.
  maxAngularVelocity_ = radiansPerSecond < 0.0f ? 0.0f : radiansPerSecond;
  WakeUp();
}
// Kept apart from constraints_ but marked with the same change bit, so either setter leads to the
// same update.
void RigidBody::set_freezeRotation(bool freeze) {
  freezeRotation_ = freeze;
  Changed(kFactorsChanged);
}
void RigidBody::set_constraints(Constraints constraints) {
  constraints_ = constraints;
  Changed(kFactorsChanged);
}

// While a Bullet body exists its velocity is the answer; velocity_ is only the fallback before
// that and may lag behind the simulation.
Vec3 RigidBody::velocity() const {
  return record_ && record_->body ? ToVec(record_->body->getLinearVelocity()) : velocity_;
}

void RigidBody::set_velocity(const Vec3& velocity) {
  if (Refuse(*this, "velocity", velocity)) return;
  // Stored in the member and also passed to the live body if there is one, so a velocity set
  // before the body exists is not lost.
  velocity_ = velocity;
  if (record_ && record_->body) record_->body->setLinearVelocity(ToBt(velocity));
  WakeUp();
}

Vec3 RigidBody::angularVelocity() const {
  return record_ && record_->body ? ToVec(record_->body->getAngularVelocity()) : angularVelocity_;
}

void RigidBody::set_angularVelocity(const Vec3& angularVelocity) {
  if (Refuse(*this, "angular velocity", angularVelocity)) return;
  angularVelocity_ = angularVelocity;
  if (record_ && record_->body) record_->body->setAngularVelocity(ToBt(angularVelocity));
  WakeUp();
}

void RigidBody::AddForce(const Vec3& force) {
  // The sum is checked too, because two finite forces can overflow: 3e38 + 3e38 exceeds the
  // largest float and becomes infinite. A refused force leaves the sum gathered so far intact.
  if (Refuse(*this, "force", force) || Refuse(*this, "force sum", pendingForce_ + force)) return;
  pendingForce_ += force;
  WakeUp();
}

void RigidBody::AddTorque(const Vec3& torque) {
  // Follows the same rule as AddForce: both the new torque and the running sum must be finite
  // before anything is added.
  if (Refuse(*this, "torque", torque) || Refuse(*this, "torque sum", pendingTorque_ + torque)) return;
  pendingTorque_ += torque;
  WakeUp();
}

Vec3 RigidBody::worldCenterOfMass() const {
  // Without a Bullet body the object's own position stands in for the centre of mass.
  return record_ && record_->body ? ToVec(record_->body->getCenterOfMassPosition()) : transform().position();
}

bool RigidBody::IsSleeping() const {
  // A kinematic body, or one that has no Bullet body yet, never counts as sleeping.
  return record_ && record_->body && !record_->kinematic && !record_->body->isActive();
}

void RigidBody::WakeUp() {
  // Does nothing without a Bullet body, so setters may call it at any time; kinematic bodies are
  // left alone, in line with IsSleeping.
  if (record_ && record_->body && !record_->kinematic) record_->body->activate(true);
}

// ---- colliders ---------------------------------------------------------------------------

void Collider::OnCreate() {
  if (physics_detail::World* world = WorldOf(engine())) world->Add(*this);
}

void Collider::OnPrepare() {
  // Passes the collider itself, so the world can look at its particular shape.
  if (physics_detail::World* world = WorldOf(engine())) world->PrepareCollider(*this);
}

void Collider::OnDestroy() {
  if (world_) world_->Remove(*this);
}

// Leaves version_ as it is, since the flag is not a shape parameter and calls for no rebuilt
// shape.
void Collider::set_isTrigger(bool isTrigger) { isTrigger_ = isTrigger; }

RigidBody* Collider::attachedRigidBody() const {
  // Null both before the world has given the collider a record and when that record has no owning
  // body.
  return record_ && record_->owner ? record_->owner->component : nullptr;
}

void BoxCollider::set_center(const Vec3& center) {
  center_ = center;
  // Only raises the version. Setting the centre and then the size raises it twice, but the rebuild
  // still waits for the next step.
  Changed();
}

void BoxCollider::set_size(const Vec3& size) {
  size_ = size;
  Changed();
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& t) {
  // Adds the shared isTrigger field before the box's own.
  DescribeCollider(t);
  t.Field("center", &BoxCollider::center_).Field("size", &BoxCollider::size_);
}

void MeshCollider::set_mesh(const MeshShape& mesh) {
  mesh_ = mesh;
  Changed();
}

void MeshCollider::set_convex(bool convex) {
  convex_ = convex;
  Changed();
}

void MeshCollider::Describe(TypeBuilder<MeshCollider>& t) {
  DescribeCollider(t);
  t.Field("mesh", &MeshCollider::mesh_).Field("convex", &MeshCollider::convex_);
}

}  // namespace flipstick
