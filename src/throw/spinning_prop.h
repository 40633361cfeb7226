#pragma once
// A prop that turns about its vertical axis at `speed` degrees per second, on every device.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class SpinningProp : public Component {
 public:
  float speed = 1.0f;  // degrees per second

  void OnCreate() override;  // online: takes the room message below on its network view
  void OnFrame() override;
  // Room message "DestroyObject" (no arguments): the master client removes the prop from the
  // room. DestroyObject_RPC sends it to every peer including this one.
  void DestroyObject();
  void DestroyObject_RPC();

  static void Describe(TypeBuilder<SpinningProp>& t);
};

}  // namespace flipstick
