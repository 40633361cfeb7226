#pragma once
// A trigger volume on the leapfrogging background: when the local player's object enters it
// (through one of its contact parts, children of the object), the background is asked to
// move its element behind to the front.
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
