#include "platform/input/input.h"

namespace flipstick {

void Input::BeginFrame() {
  wentDown_ = released_ = back_ = false;
  for (const Event& e : queue_) {
    if (e.back) {
      back_ = true;
      continue;
    }
    position_ = e.position;
    switch (e.phase) {
      case PointerPhase::Down:
        if (!held_) wentDown_ = true;
        held_ = true;
        break;
      case PointerPhase::Move:
        break;
      case PointerPhase::Up:
        if (held_) released_ = true;
        held_ = false;
        break;
    }
  }
  queue_.clear();
}

}  // namespace flipstick
