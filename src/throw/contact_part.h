#pragma once
// A contact part of a player object: a direct child with a trigger collider (box or mesh) and,
// optionally, solid colliders on a sub-object. When the trigger meets a surface tagged
// "MainObject" the whole object sticks there, and every part is disarmed until the next throw.
// After a throw a part sticks only when it comes down pointing at the ground: the way from the
// object's centre to the part at most `maxTilt` degrees from straight down (180, the default:
// any pose). Before the first throw it sticks in any pose, so an object placed on a surface
// (or falling from the survival spawn) stays where it is.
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
  float maxTilt = 180.0f;         // degrees from straight down within which the part sticks

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnTriggerEnter(const TriggerContact& contact) override;

  // Switches the part's colliders (each only if present): the triggers always, the solid ones
  // when `solidToo`.
  void SetCollidersEnabled(bool enabled, bool solidToo);
  // The part points at the ground closely enough to stick, as the object is posed now.
  bool PointsDown() const;
  // Armed by a throw (not just as the template left it): landings are judged by their pose.
  bool armedByThrow() const { return armedByThrow_; }

  static void Describe(TypeBuilder<ContactPart>& t);

 private:
  void TakeOwnParts();

  bool armedByThrow_ = false;
};

}  // namespace flipstick
