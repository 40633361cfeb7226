#pragma once
// A contact part of a player object: a direct child with a trigger collider (box or mesh) and,
// optionally, solid colliders on a sub-object. When the trigger meets a surface tagged
// "MainObject" the whole object sticks there, and every part is disarmed until the next throw.
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class BoxCollider;
class MeshCollider;
class ThrowObject;

class ContactPart : public Component {
 public:
  Ref<ThrowObject> owner;            // the parent's thrown object
  Ref<BoxCollider> boxCollider;            // the part's own box collider, a trigger
  Ref<BoxCollider> boxColliderNotTrigger;  // solid, from the template; may be absent
  Ref<MeshCollider> meshColliderTrigger;   // the part's own mesh collider, a trigger
  Ref<MeshCollider> meshColliderNotTrigger;  // solid, from the template; may be absent
  Vec3 firstLocalPosition{0.0f};
  Vec3 firstLocalRotation{0.0f};  // Euler degrees

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(const TriggerContact& contact) override;

  // Switches the part's colliders (each only if present): the triggers always, the solid ones
  // when `solidToo`.
  void SetCollidersEnabled(bool enabled, bool solidToo);

  static void Describe(TypeBuilder<ContactPart>& t);

 private:
  void TakeOwnParts();
};

}  // namespace flipstick
