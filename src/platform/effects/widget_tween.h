#pragma once
// Motion of a widget as it is drawn: its scale about its centre, an offset and its opacity,
// applied to it and everything under it by the widget pass. Layout is untouched, so hit areas
// and what automation reads stay where the layout puts them. Times are unscaled: the interface
// moves while the game is paused.
//   Pop   - grows in with an overshoot each time the widget is shown (cards, panels);
//   Float - on Play(): shown, pops, rises `amount` canvas units and fades, then hides itself
//           (a "+1" over the play);
//   Bob   - floats up and down by `amount` canvas units, forever (idle buttons);
//   Pulse - breathes in scale by `amount`, forever;
//   Shake - on Play(): swings sideways by up to `amount` canvas units, dying out (a refusal).
// Without drawn frames a tween stays at rest (Float stays hidden).
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

enum class TweenMotion { Pop, Float, Bob, Pulse, Shake };
template <> struct EnumNames<TweenMotion> {
  static constexpr std::array values{std::pair{TweenMotion::Pop, "Pop"}, std::pair{TweenMotion::Float, "Float"},
                                     std::pair{TweenMotion::Bob, "Bob"}, std::pair{TweenMotion::Pulse, "Pulse"},
                                     std::pair{TweenMotion::Shake, "Shake"}};
};

// How a widget is drawn at one moment of its tween.
struct TweenLook {
  float scale = 1.0f;
  Vec2 offset{0.0f};  // canvas units
  float alpha = 1.0f;
  bool operator==(const TweenLook&) const = default;
};

class WidgetTween : public Component {
 public:
  TweenMotion motion = TweenMotion::Pop;
  float seconds = 0.35f;  // length of a pop or a float; period of a bob or a pulse
  float amount = 0.25f;   // Pop: how much smaller it starts; Float, Bob, Shake: canvas units; Pulse: scale
  float delay = 0.0f;     // Pop, Float, Shake: seconds before it starts
  float phase = 0.0f;     // Bob, Pulse: share of a period, to set neighbours apart

  // Starts the motion again (Float: shows the widget).
  void Play();
  // The look `elapsed` seconds into the motion; past its end a pop is exactly at rest.
  TweenLook LookAt(float elapsed) const;
  // The look as drawn now.
  TweenLook look() const;
  bool playing() const { return playing_; }

  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<WidgetTween>& t);

 private:
  float Elapsed() const;
  double startedAt_ = 0.0;
  long long lastFrame_ = -10;  // the last frame it ran: a gap means it was hidden
  bool playing_ = false;
  bool active_ = false;  // effects are drawn
};

}  // namespace flipstick
