#pragma once
// On a button that may only be pressed while a rewarded video is ready: follows the
// ad manager every frame (interactable while a video is ready). A reward that can be claimed
// once (the end panel's five-fold coins) spends the button: it then stays greyed out.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Button;

class NeedsVideoButton : public Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  void Spend() { spent = true; }
  bool spent = false;
  static void Describe(TypeBuilder<NeedsVideoButton>& t);

 private:
  Ref<Button> button;
};

}  // namespace flipstick
