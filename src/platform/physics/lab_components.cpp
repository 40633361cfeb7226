/*
 * Drives a body with a steady torque and counts trigger entries, each from a physics callback.
 */
#include "platform/physics/lab_components.h"

#include "platform/log/log.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"

namespace flipstick {

void LabTorque::OnPhysicsStep() {
  // Added again at each step; an object without a RigidBody is skipped.
  if (RigidBody* body = GetComponent<RigidBody>()) body->AddTorque(torque);
}

void LabTorque::Describe(TypeBuilder<LabTorque>& t) { t.Field("torque", &LabTorque::torque); }

void LabTriggerLog::OnTriggerEnter(const TriggerContact& contact) {
  ++entries;
  // Keeps the path as text because the contact's pointers last only for the call.
  lastEntered = contact.otherObject->path();
  log::Info(object().path(), ": \"", lastEntered, "\" entered (", entries, ")");
}

void LabTriggerLog::Describe(TypeBuilder<LabTriggerLog>& t) {
  t.Field("entries", &LabTriggerLog::entries).Field("lastEntered", &LabTriggerLog::lastEntered);
}

}  // namespace flipstick
