#pragma once
// A trigger volume on the leapfrogging background: when the local player's object enters it
// (through one of its contact parts, children of the object), the background is asked to
// move its element behind to the front.
#include "platform/content/describe.h"
#include "platform/scene/component.h"
#include "worlds/dynamic_background2.h"

namespace flipstick {

class TriggerBackground : public Component {
 public:
  Ref<DynamicBackground2> dynamicBackground2;

  void OnTriggerEnter(const TriggerContact& trigger) override;
  static void Describe(TypeBuilder<TriggerBackground>& t);
};

}  // namespace flipstick
