#pragma once
// A background of two long elements that leapfrog: when the local player's object enters a
// BackdropTrigger volume, the element behind is moved, half a second later, to the far end
// of the element in front.
#include <vector>

#include "platform/content/describe.h"
#include "platform/scene/component.h"
#include "worlds/backdrop_element.h"

namespace flipstick {

class LeapfrogBackdrop : public Component {
 public:
  static constexpr float kDelay = 0.5f;

  std::vector<Ref<BackdropElement>> listEmelent;  // the elements; two are used
  bool isHandle = false;  // a move has been requested
  float time = 0.0f;      // how long the current request has waited

  void OnFrame() override;
  static void Describe(TypeBuilder<LeapfrogBackdrop>& t);

 private:
  // Moves `behind` to the far end of `front` and swaps their roles.
  static void Leapfrog(BackdropElement& behind, BackdropElement& front);
};

}  // namespace flipstick
