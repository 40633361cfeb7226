#include "platform/effects/widget_tween.h"

#include <algorithm>
#include <cmath>

#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/scene/engine.h"

namespace flipstick {

namespace {
constexpr float kTau = 6.2831853f;
// Past 1 by a tenth, then back: the overshoot that makes a pop read as one.
float EaseOutBack(float t) {
  constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
  const float u = t - 1.0f;
  return 1.0f + c3 * u * u * u + c1 * u * u;
}
float EaseOutCubic(float t) {
  const float u = 1.0f - t;
  return 1.0f - u * u * u;
}
}  // namespace

void WidgetTween::OnStart() {
  active_ = Effects::Of(engine()) != nullptr;
  if (!active_) set_enabled(false);
}

void WidgetTween::Play() {
  if (!Effects::Of(engine())) return;
  active_ = true;
  startedAt_ = engine().clock().unscaledTime();
  lastFrame_ = engine().clock().frameCount();
  playing_ = true;
  if (motion == TweenMotion::Float) object().SetActive(true);
}

void WidgetTween::OnFrame() {
  const long long frame = engine().clock().frameCount();
  // Shown again after being hidden: a pop starts over.
  if (motion == TweenMotion::Pop && lastFrame_ < frame - 1) Play();
  lastFrame_ = frame;
  if (!playing_) return;
  if ((motion == TweenMotion::Float || motion == TweenMotion::Shake) && Elapsed() >= delay + seconds) {
    playing_ = false;
    if (motion == TweenMotion::Float) object().SetActive(false);
  }
}

float WidgetTween::Elapsed() const { return static_cast<float>(engine().clock().unscaledTime() - startedAt_); }

TweenLook WidgetTween::LookAt(float elapsed) const {
  TweenLook look;
  const float u = seconds > 0.0f ? (elapsed - delay) / seconds : 1.0f;
  switch (motion) {
    case TweenMotion::Pop:
      if (u >= 1.0f) return look;  // exactly at rest
      if (u <= 0.0f) return {1.0f - amount, Vec2(0.0f), 0.0f};
      look.scale = 1.0f - amount + amount * EaseOutBack(u);
      look.alpha = std::min(1.0f, u / 0.4f);
      return look;
    case TweenMotion::Float: {
      if (u <= 0.0f) return {0.6f, Vec2(0.0f), 0.0f};
      const float t = std::min(u, 1.0f);
      look.offset = Vec2(0.0f, amount * EaseOutCubic(t));
      look.scale = t < 0.25f ? 0.6f + 0.4f * EaseOutBack(t / 0.25f) : 1.0f;
      look.alpha = t < 0.6f ? 1.0f : 1.0f - (t - 0.6f) / 0.4f;
      return look;
    }
    case TweenMotion::Bob:
      look.offset = Vec2(0.0f, amount * std::sin(kTau * (elapsed / std::max(0.01f, seconds) + phase)));
      return look;
    case TweenMotion::Pulse:
      look.scale = 1.0f + amount * std::sin(kTau * (elapsed / std::max(0.01f, seconds) + phase));
      return look;
    case TweenMotion::Shake: {
      constexpr float kSwings = 4.0f;  // full back-and-forth swings over the shake
      if (u <= 0.0f || u >= 1.0f) return look;
      look.offset = Vec2(amount * (1.0f - u) * std::sin(kTau * kSwings * u), 0.0f);
      return look;
    }
  }
  return look;
}

TweenLook WidgetTween::look() const {
  if (!active_ || !enabled()) return {};
  // Idle motions run on the clock itself, so every button keeps its own phase.
  if (motion == TweenMotion::Bob || motion == TweenMotion::Pulse)
    return LookAt(static_cast<float>(engine().clock().unscaledTime()));
  // A pop that has not run since it was shown is drawn as it starts, not as it last ended.
  if (motion == TweenMotion::Pop && lastFrame_ < engine().clock().frameCount() - 1) return LookAt(0.0f);
  if (!playing_ && (motion == TweenMotion::Pop || motion == TweenMotion::Shake)) return {};
  return LookAt(Elapsed());
}

void WidgetTween::Describe(TypeBuilder<WidgetTween>& t) {
  t.Field("motion", &WidgetTween::motion)
      .Field("seconds", &WidgetTween::seconds)
      .Field("amount", &WidgetTween::amount)
      .Field("delay", &WidgetTween::delay)
      .Field("phase", &WidgetTween::phase)
      .Call("Play", &WidgetTween::Play);
}

}  // namespace flipstick
