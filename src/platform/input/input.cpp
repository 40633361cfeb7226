#include "platform/input/input.h"

namespace flipstick {

void Input::Apply(PointerState& s, const Event& e) {
  if (e.back) {
    s.back = true;
    return;
  }
  s.position = e.position;
  switch (e.phase) {
    case PointerPhase::Down:
      if (!s.held) s.wentDown = true;
      s.held = true;
      break;
    case PointerPhase::Move:
      break;
    case PointerPhase::Up:
      if (s.held) s.released = true;
      s.held = false;
      break;
  }
}

void Input::BeginFrame() {
  for (PointerState* s : {&device_, &game_}) s->wentDown = s->released = s->back = false;
  tappedThisFrame_ = false;
  for (const Event& e : queue_) {
    Apply(device_, e);
    // The overlay's events are never the game's, not even once it has gone: a finger still
    // down when it closes is not held for the game, so its release is no swipe end.
    if (captor_) continue;
    if (!e.back && e.phase == PointerPhase::Up && game_.wentDown) tappedThisFrame_ = true;
    Apply(game_, e);
  }
  queue_.clear();
}

void Input::ClaimGesture() {
  // A quick tap, pressed and lifted within one frame, is the widget's whole.
  if (tappedThisFrame_) game_.released = false;
  game_.wentDown = game_.held = false;
}

void Input::Capture(const void* owner) {
  captor_ = owner;
  // The game's gesture ends here without a release: lifting the finger later is not a throw.
  const Vec2 at = game_.position;
  game_ = PointerState{};
  game_.position = at;
}

void Input::Release(const void* owner) {
  if (owner && owner == captor_) captor_ = nullptr;
}

}  // namespace flipstick
