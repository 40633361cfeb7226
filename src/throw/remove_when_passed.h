#pragma once
// Clean-up of props left behind: offline, once the player's object is more than 20 units past
// this object along x, the object is destroyed. Online nothing is removed this way.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class RemoveWhenPassed : public Component {
 public:
  static constexpr float kBehindDistance = 20.0f;

  void OnFrame() override;
  static void Describe(TypeBuilder<RemoveWhenPassed>&) {}
};

}  // namespace flipstick
