#pragma once
// A trigger volume on the leapfrogging background: when the local player's object enters it
// (through one of its contact parts, children of the object), the background is asked to
// move its element behind to the front. A trigger on the element that is itself behind asks
// nothing, so each crossing makes one leap however often the object's parts re-enter it.
#include "platform/content/describe.h"
#include "platform/scene/component.h"
#include "worlds/leapfrog_backdrop.h"

namespace flipstick {

class BackdropTrigger : public Component {
 public:
  Ref<LeapfrogBackdrop> dynamicBackground2;

  void OnTriggerEnter(const TriggerContact& trigger) override;
  static void Describe(TypeBuilder<BackdropTrigger>& t);
};

}  // namespace flipstick
