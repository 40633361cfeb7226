#pragma once
// One of the long background elements that leapfrog (LeapfrogBackdrop). Its child number 1
// marks its far end, where the next element attaches.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class BackdropElement : public Component {
 public:
  static constexpr int kInFront = 1;
  static constexpr int kBehind = 0;  // the next to be moved
  static constexpr size_t kFarEndChild = 1;

  int id = kBehind;

  static void Describe(TypeBuilder<BackdropElement>& t);
};

}  // namespace flipstick
