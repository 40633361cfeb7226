/*
 * Runs a label's number from the one shown to a new one. CountTo notes both ends and the start on
 * the unscaled clock; OnFrame then works the number out from the time passed, so a skipped frame
 * loses nothing. Show cancels a running count, and shown_ changes only in Write, together with the
 * label.
 */
#include "platform/effects/count_up_text.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/audio/audio.h"
#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/effects/particle_emitter.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"

namespace flipstick {

void CountUpText::Write(int value) {
  shown_ = value;
  if (Text* label = GetComponent<Text>()) label->text = std::to_string(value);
}

void CountUpText::Show(int value) {
  counting_ = false;
  to_ = value;
  Write(value);
}

void CountUpText::CountTo(int value) {
  if (!Effects::Of(engine()) || value == shown_) {
    Show(value);
    return;
  }
  from_ = shown_;
  to_ = value;
  startedAt_ = engine().clock().unscaledTime();
  lastTick_ = -1.0;
  counting_ = true;
  burstDone_ = false;
  Write(from_);
}

void CountUpText::OnFrame() {
  if (!counting_) return;
  const double now = engine().clock().unscaledTime();
  const float elapsed = static_cast<float>(now - startedAt_) - delay;
  if (elapsed < 0.0f) return;
  if (!burstDone_) {
    burstDone_ = true;
    if (ParticleEmitter* coins = burst.get()) coins->Play();
  }
  const float t = seconds > 0.0f ? std::min(1.0f, elapsed / seconds) : 1.0f;
  // Quick at first, slowing into the value.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  // From 10 to 20 at t = 0.5, eased is 0.75 and floor(7.5) gives 17; counting down from 10 to 0 it
  // gives 10 - 8 = 2. The end takes to_ itself, so float rounding cannot miss it.
  const int value = t >= 1.0f ? to_ : from_ + static_cast<int>(std::floor(static_cast<float>(to_ - from_) * eased));
  if (value != shown_) {
    Write(value);
    if (AudioSource* sound = tick.get(); sound && now - lastTick_ >= 0.07) {
      sound->Play();
      lastTick_ = now;
    }
  }
  if (t >= 1.0f) counting_ = false;
}

void CountUpText::Describe(TypeBuilder<CountUpText>& t) {
  t.Field("seconds", &CountUpText::seconds)
      .Field("delay", &CountUpText::delay)
      .Field("tick", &CountUpText::tick)
      .Field("burst", &CountUpText::burst);
}

}  // namespace flipstick
