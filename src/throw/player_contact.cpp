/*
 * Resolves a contact to its tagged player object, then to that object's component.
 */
#include "throw/player_contact.h"

#include "core/names.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/object.h"
#include "throw/throw_object.h"

namespace flipstick {

Object* TouchingPlayerObject(Object* touched, RigidBody* body) {
  if (touched && touched->CompareTag(tags::kPlayer)) return touched;
  if (body && body->object().CompareTag(tags::kPlayer)) return &body->object();
  return nullptr;
}

ThrowObject* TouchingPlayer(Object* touched, RigidBody* body) {
  Object* player = TouchingPlayerObject(touched, body);
  // A tagged touched object without the component gives null; the body's object is not tried after
  // it.
  return player ? player->GetComponent<ThrowObject>() : nullptr;
}

}  // namespace flipstick
