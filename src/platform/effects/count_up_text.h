#pragma once
// A number label that counts up to its value instead of jumping there (coins on an end card):
// after `delay` it runs from the number it shows to the new one over `seconds` of unscaled
// time, ticking its sound as it goes, and fires `burst` (coins flying in) as it starts. It
// always ends on exactly the value; without drawn frames the value is shown at once.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class AudioSource;
class ParticleEmitter;
class Text;

class CountUpText : public Component {
 public:
  float seconds = 0.8f;
  float delay = 0.3f;
  Ref<AudioSource> tick;           // played at each step it counts, at most every 70 ms
  Ref<ParticleEmitter> burst;      // played when the count starts

  // Counts from the value shown now (0 if it shows none) to `value`.
  void CountTo(int value);
  // Shows `value` at once.
  void Show(int value);
  int shown() const { return shown_; }
  int value() const { return to_; }
  bool counting() const { return counting_; }

  void OnFrame() override;
  static void Describe(TypeBuilder<CountUpText>& t);

 private:
  void Write(int value);
  int from_ = 0, to_ = 0, shown_ = 0;
  double startedAt_ = 0.0, lastTick_ = -1.0;
  bool counting_ = false;
  bool burstDone_ = false;
};

}  // namespace flipstick
