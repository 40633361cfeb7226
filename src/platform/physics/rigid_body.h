#pragma once
// A body the physics world moves. Its colliders are the Collider components on its own object
// and on descendant objects (down to the next object with its own RigidBody); together they
// are one rigid shape whose centre of mass and inertia follow from their volumes.
//
// The object's transform is the truth between steps: the world writes the body's pose into it
// after each step, and a transform moved by anything else (set_position, a parent moving, a
// template placed) teleports the body before the next step. A kinematic body follows its
// transform and pushes dynamic bodies without being pushed; forces and gravity leave it alone.
//
// Forces and torques added with AddForce / AddTorque act during the next physics step only:
// velocity += (gravity + F / mass) * dt, angular velocity += I^-1 * T * dt, then drag scales
// them by max(0, 1 - drag * dt), then the angular speed is capped at maxAngularVelocity (a
// body also never turns more than an eighth of a turn in one step: about 39 rad/s at 0.02 s).
// Any change made through this interface wakes a sleeping body. A disabled RigidBody, or one
// on an inactive object, is out of the world with its colliders and keeps its velocities for
// when it comes back.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

namespace physics_detail {
struct BodyRecord;
class World;
}  // namespace physics_detail

// Axes a body may not move along or turn about, in world axes. In content: a list of names,
// ["FreezeRotationX", "FreezeRotationY", "FreezePositionZ"], or "FreezePosition",
// "FreezeRotation", "FreezeAll" for three or six at once.
struct Constraints {
  static constexpr uint8_t kFreezePositionX = 1, kFreezePositionY = 2, kFreezePositionZ = 4;
  static constexpr uint8_t kFreezeRotationX = 8, kFreezeRotationY = 16, kFreezeRotationZ = 32;
  static constexpr uint8_t kFreezePosition = 7, kFreezeRotation = 56, kFreezeAll = 63;
  uint8_t mask = 0;

  bool positionFrozen(int axis) const { return (mask >> axis) & 1; }
  bool rotationFrozen(int axis) const { return (mask >> (axis + 3)) & 1; }
  friend bool operator==(const Constraints&, const Constraints&) = default;
};

namespace detail {
std::optional<std::string> DecodeConstraints(const Json& j, Constraints& v);
Json EncodeConstraints(const Constraints& v);
}  // namespace detail

template <> struct FieldCodec<Constraints> {
  static std::optional<std::string> Decode(const Json& j, Constraints& v, RefResolver&) {
    return detail::DecodeConstraints(j, v);
  }
  static Json Encode(const Constraints& v) { return detail::EncodeConstraints(v); }
};

class RigidBody : public Component {
 public:
  static constexpr float kDefaultMaxAngularVelocity = 7.0f;

  // Content fields (read and set through these, so the world hears of every change).
  float mass() const { return mass_; }
  void set_mass(float mass);
  float drag() const { return drag_; }
  void set_drag(float drag);
  float angularDrag() const { return angularDrag_; }
  void set_angularDrag(float angularDrag);
  bool useGravity() const { return useGravity_; }
  void set_useGravity(bool useGravity);
  bool isKinematic() const { return isKinematic_; }
  void set_isKinematic(bool isKinematic);
  float maxAngularVelocity() const { return maxAngularVelocity_; }
  void set_maxAngularVelocity(float radiansPerSecond);
  // Freezes all three rotation axes, on top of `constraints`.
  bool freezeRotation() const { return freezeRotation_; }
  void set_freezeRotation(bool freeze);
  Constraints constraints() const { return constraints_; }
  void set_constraints(Constraints constraints);

  // World-space velocity of the centre of mass, and angular velocity in radians per second.
  Vec3 velocity() const;
  void set_velocity(const Vec3& velocity);
  Vec3 angularVelocity() const;
  void set_angularVelocity(const Vec3& angularVelocity);
  // Continuous force (newtons) and torque (newton metres) for the next physics step.
  void AddForce(const Vec3& force);
  void AddTorque(const Vec3& torque);

  // Teleports: the same as moving the transform.
  Vec3 position() const { return transform().position(); }
  void set_position(const Vec3& position) { transform().set_position(position); }
  Quat rotation() const { return transform().rotation(); }
  void set_rotation(const Quat& rotation) { transform().set_rotation(rotation); }
  Vec3 worldCenterOfMass() const;

  // A body at rest for a while sleeps (costs nothing) until something wakes it.
  bool IsSleeping() const;
  void WakeUp();

  void OnCreate() override;
  void OnPrepare() override;
  void OnDestroy() override;
  static void Describe(TypeBuilder<RigidBody>& t);

 private:
  friend class physics_detail::World;
  friend struct physics_detail::BodyRecord;
  // What changed since the world last looked.
  static constexpr uint8_t kMassChanged = 1, kKinematicChanged = 2, kFactorsChanged = 4;
  void Changed(uint8_t what);

  float mass_ = 1.0f;
  float drag_ = 0.0f;
  float angularDrag_ = 0.05f;
  bool useGravity_ = true;
  bool isKinematic_ = false;
  float maxAngularVelocity_ = kDefaultMaxAngularVelocity;
  bool freezeRotation_ = false;
  Constraints constraints_;

  // Held here while the body is outside the world (not built yet, or its object inactive).
  Vec3 velocity_{0.0f};
  Vec3 angularVelocity_{0.0f};
  Vec3 pendingForce_{0.0f};
  Vec3 pendingTorque_{0.0f};
  uint8_t changes_ = 0;
  physics_detail::BodyRecord* record_ = nullptr;
  physics_detail::World* world_ = nullptr;
};

}  // namespace flipstick
