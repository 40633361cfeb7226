#pragma once
// The primary pointer (first touch or left mouse button) and the back key, as the game reads
// them: per-frame edges plus the held state, positions in pixels from the bottom-left corner.
// Devices and scripts queue events; the engine applies them at the start of the next frame.
//
// A full-screen overlay that has its own controls (a rewarded video) captures the input: while
// it does, the game's reads see no press, hold, release or back key, and only the widget layer
// (device()) sees the pointer. Nothing of a captured gesture reaches the game afterwards: the
// release of the tap that closed the overlay is no swipe end, and the game's next gesture
// starts with its next press.
#include <vector>

#include "core/math.h"

namespace flipstick {

enum class PointerPhase { Down, Move, Up };

// One frame's view of the pointer and the back key.
struct PointerState {
  bool wentDown = false;
  bool held = false;
  bool released = false;
  bool back = false;
  Vec2 position{0.0f, 0.0f};
};

class Input {
 public:
  // What gameplay and menus read: nothing while the input is captured.
  bool PointerWentDown() const { return !captor_ && game_.wentDown; }
  bool PointerHeld() const { return !captor_ && game_.held; }
  bool PointerReleased() const { return !captor_ && game_.released; }
  Vec2 PointerPosition() const { return game_.position; }
  bool BackPressed() const { return !captor_ && game_.back; }

  // The pointer as the device reports it, capture or not: for the widget layer, which clicks
  // the capturing overlay's own buttons.
  const PointerState& device() const { return device_; }

  // Takes the input for `owner` (any address that identifies it) until it releases it; takes
  // effect at once, also for the rest of the current frame. A second owner replaces the first.
  void Capture(const void* owner);
  // Ends `owner`'s capture; nothing when someone else holds it.
  void Release(const void* owner);
  bool captured() const { return captor_ != nullptr; }

  // The widget layer takes a press that began on one of its controls (a button, a text field):
  // the game reads neither this press nor its release, so tapping RESUME is not also a throw.
  void ClaimGesture();

  // Event sources (devices, automation) call these between frames.
  void QueuePointer(PointerPhase phase, Vec2 position) { queue_.push_back({phase, position, false}); }
  void QueueBack() { queue_.push_back({PointerPhase::Move, device_.position, true}); }

  // Engine side: clears last frame's edges and applies what was queued, in order.
  void BeginFrame();

 private:
  struct Event {
    PointerPhase phase;
    Vec2 position;
    bool back;
  };
  static void Apply(PointerState& state, const Event& e);

  std::vector<Event> queue_;
  PointerState device_;
  PointerState game_;
  const void* captor_ = nullptr;
  bool tappedThisFrame_ = false;  // the game's press of this frame was also lifted in it
};

}  // namespace flipstick
