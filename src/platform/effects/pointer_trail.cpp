/*
 * Records the held pointer's path in a ring of points for Dots to draw. A new press empties it.
 */
#include "platform/effects/pointer_trail.h"

#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/scene/engine.h"

namespace flipstick {

void PointerTrail::OnStart() {
  if (!Effects::Of(engine())) set_enabled(false);
}

void PointerTrail::OnFrame() {
  const Input& input = engine().input();
  // Updated on idle frames too, since Dots measures age against it and the tail could not fade
  // otherwise.
  now_ = engine().clock().unscaledTime();
  if (input.PointerWentDown()) count_ = 0;
  if (!input.PointerHeld() && !input.PointerReleased()) {
    // Let the tail fade out, then forget it.
    if (count_ > 0 && now_ - At(0).time > seconds) count_ = 0;
    return;
  }
  const Vec2 p = input.PointerPosition();
  if (count_ > 0 && Length(p - At(0).position) < 2.0f) return;
  // With all 32 slots in use, this step overwrites the oldest point.
  head_ = (head_ + 1) % kPoints;
  points_[static_cast<size_t>(head_)] = {p, now_};
  if (count_ < kPoints) ++count_;
}

void PointerTrail::Describe(TypeBuilder<PointerTrail>& t) {
  t.Field("seconds", &PointerTrail::seconds).Field("width", &PointerTrail::width).Field("color", &PointerTrail::color);
}

}  // namespace flipstick
