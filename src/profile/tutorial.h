#pragma once
// The first-match hint: shown until the player's first press anywhere, once per installation.
// It sits over the HUD of the first gameplay scenes, where the first press is a swipe; the
// press that dismisses it still reaches the game and may begin the throw.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Tutorial : public Component {
 public:
  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<Tutorial>& t);
};

}  // namespace flipstick
