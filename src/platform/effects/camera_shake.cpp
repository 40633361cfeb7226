#include "platform/effects/camera_shake.h"

#include <algorithm>
#include <cmath>

#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
// Smooth noise in -1..1 from a few incommensurate sines: no random draws, no state.
float Wobble(float t, float seed) {
  return (std::sin(t * 1.0f + seed) * 0.5f + std::sin(t * 2.3f + seed * 1.7f) * 0.3f +
          std::sin(t * 4.1f + seed * 2.9f) * 0.2f);
}
}  // namespace

void CameraShake::Shake(float trauma) {
  if (!Effects::Of(engine())) return;
  trauma_ = std::clamp(trauma_ + trauma, 0.0f, 1.0f);
}

void CameraShake::Kick(const Vec3& offset) {
  if (!Effects::Of(engine())) return;
  kick_ = offset;
  kickAge_ = 0.0f;
}

void CameraShake::OnStart() {
  if (!Effects::Of(engine())) set_enabled(false);
}

void CameraShake::OnFrame() {
  if (trauma_ <= 0.0f && kickAge_ >= kickSeconds) {
    offset_ = Vec3(0.0f);
    roll_ = 0.0f;
    return;
  }
  const float dt = engine().clock().delta();
  time_ += dt;
  Vec3 o(0.0f);
  float r = 0.0f;
  if (trauma_ > 0.0f) {
    const float amount = trauma_ * trauma_;
    const float t = time_ * frequency;
    o += Vec3(Wobble(t, 0.0f), Wobble(t, 11.0f), 0.0f) * (maxOffset * amount);
    r = glm::radians(maxRoll) * amount * Wobble(t, 23.0f);
    trauma_ = std::max(0.0f, trauma_ - recovery * dt);
  }
  if (kickAge_ < kickSeconds) {
    // Out at once, back with one soft overshoot.
    const float t = kickAge_ / std::max(0.01f, kickSeconds);
    o += kick_ * (std::cos(t * 4.7123890f) * (1.0f - t));
    kickAge_ += dt;
  }
  offset_ = o;
  roll_ = r;
}

Mat4 CameraShake::Apply(const Mat4& view) const {
  if (offset_ == Vec3(0.0f) && roll_ == 0.0f) return view;
  // The camera moved by the offset and rolled, in its own frame (+x right, +y up, +z forward).
  return glm::rotate(Mat4(1.0f), -roll_, Vec3(0.0f, 0.0f, 1.0f)) * glm::translate(Mat4(1.0f), -offset_) * view;
}

void CameraShake::Describe(TypeBuilder<CameraShake>& t) {
  t.Field("maxOffset", &CameraShake::maxOffset)
      .Field("maxRoll", &CameraShake::maxRoll)
      .Field("frequency", &CameraShake::frequency)
      .Field("recovery", &CameraShake::recovery)
      .Field("kickSeconds", &CameraShake::kickSeconds)
      .Call("Shake", &CameraShake::Shake);
}

}  // namespace flipstick
