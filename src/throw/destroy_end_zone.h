#pragma once
// The destroy-mode end zone: it catches what reaches it. Offline, a target, or a thrown object
// that has not scored, ends the match; a spent object that was already replaced is removed.
// Online a miss costs nothing: the object is marked for replacement and the target removed.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class ThrowObject;

class DestroyEndZone : public Component {
 public:
  void OnTriggerEnter(const TriggerContact& trigger) override;
  void OnContactBegin(const Contact& contact) override;
  static void Describe(TypeBuilder<DestroyEndZone>&) {}

 private:
  static void PlayerReached(ThrowObject& player, bool byTrigger);
};

}  // namespace flipstick
