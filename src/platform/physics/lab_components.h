#pragma once
// Small components of the physics lab scene, for watching the physics and checking it from
// outside: a constant torque, and a trigger that logs and counts what enters it.
#include <string>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

// Adds `torque` to the object's RigidBody at every physics step.
class LabTorque : public Component {
 public:
  Vec3 torque{0.0f};
  void OnPhysicsStep() override;
  static void Describe(TypeBuilder<LabTorque>& t);
};

// Logs every collider entering the object's trigger; `entries` counts them and `lastEntered`
// names the last one's object path.
class LabTriggerLog : public Component {
 public:
  int entries = 0;
  std::string lastEntered;
  void OnTriggerEnter(const TriggerContact& contact) override;
  static void Describe(TypeBuilder<LabTriggerLog>& t);
};

}  // namespace flipstick
