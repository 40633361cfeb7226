#pragma once
// What Component::OnContactBegin and OnTriggerEnter are told. Events are found in a physics
// step and delivered right after it, pair by pair in the creation order of the colliders.
// The pointers are alive for the call (a receiver whose other side was destroyed by an earlier
// callback is not called); keep a Ref, never the pointer, past it.
#include <string>
#include <string_view>

#include "core/math.h"
#include "platform/scene/object.h"

namespace flipstick {

class Collider;
class RigidBody;

struct Contact {
  Collider* collider = nullptr;      // the other collider
  Object* otherObject = nullptr;     // its object
  RigidBody* otherBody = nullptr;    // the body it is part of; null for a static collider
  Collider* thisCollider = nullptr;  // the receiver's collider that touched
  Vec3 point{0.0f};                  // world position, between the two surfaces
  Vec3 normal{0.0f};                 // unit, from the other collider toward this one
  Vec3 relativeVelocity{0.0f};       // the other's velocity at the point minus this one's, as the step began

  const std::string& otherTag() const { return otherObject->tag(); }
  bool CompareTag(std::string_view tag) const { return otherObject->CompareTag(tag); }
};

struct TriggerContact {
  Collider* other = nullptr;         // the collider that entered (or the trigger it entered)
  Object* otherObject = nullptr;
  RigidBody* otherBody = nullptr;
  Collider* thisCollider = nullptr;

  const std::string& otherTag() const { return otherObject->tag(); }
  bool CompareTag(std::string_view tag) const { return otherObject->CompareTag(tag); }
};

}  // namespace flipstick
