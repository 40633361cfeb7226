#pragma once
// The primary pointer (first touch or left mouse button) and the back key, as the game reads
// them: per-frame edges plus the held state, positions in pixels from the bottom-left corner.
// Devices and scripts queue events; the engine applies them at the start of the next frame.
#include <vector>

#include "core/math.h"

namespace flipstick {

enum class PointerPhase { Down, Move, Up };

class Input {
 public:
  bool PointerWentDown() const { return wentDown_; }
  bool PointerHeld() const { return held_; }
  bool PointerReleased() const { return released_; }
  Vec2 PointerPosition() const { return position_; }
  bool BackPressed() const { return back_; }

  // Event sources (devices, automation) call these between frames.
  void QueuePointer(PointerPhase phase, Vec2 position) { queue_.push_back({phase, position, false}); }
  void QueueBack() { queue_.push_back({PointerPhase::Move, position_, true}); }

  // Engine side: clears last frame's edges and applies what was queued, in order.
  void BeginFrame();

 private:
  struct Event {
    PointerPhase phase;
    Vec2 position;
    bool back;
  };
  std::vector<Event> queue_;
  bool wentDown_ = false;
  bool held_ = false;
  bool released_ = false;
  bool back_ = false;
  Vec2 position_{0.0f, 0.0f};
};

}  // namespace flipstick
