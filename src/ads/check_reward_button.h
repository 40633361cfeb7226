#pragma once
// On a button that may only be pressed while a rewarded video is ready: follows the
// preference "RequestRewardAds" every frame ("OK": interactable).
#include "platform/content/component_types.h"
#include "platform/scene/component.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

class CheckRewardButton : public Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<CheckRewardButton>& t);

 private:
  Ref<Button> button;
};

}  // namespace flipstick
