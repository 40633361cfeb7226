#pragma once
// Small interface helpers any scene may use: a panel that closes itself (resuming a paused
// game), a widget that shakes to say no, a smoothed frame-rate label, and quitting on the back
// key.
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Text;

class ClosablePanel : public Component {
 public:
  // Normal game speed back, the panel hidden, the confirming click played.
  void ClosePanel();
  static void Describe(TypeBuilder<ClosablePanel>& t);
};

// Shakes its widget sideways, fading out, on the unscaled clock (it shakes over a paused game
// too); a shake while shaking starts again from full strength. The widget ends where it was.
class WidgetShake : public Component {
 public:
  float amplitude = 18.0f;  // canvas units
  float seconds = 0.4f;
  float swings = 4.0f;  // full back-and-forth swings over the shake

  void Shake();
  bool shaking() const { return shaking_; }
  static void Describe(TypeBuilder<WidgetShake>& t);

 private:
  Routine Run();
  bool shaking_ = false;
  double startedAt_ = 0.0;
  Vec2 rest_{0.0f};
};

class FpsLabel : public Component {
 public:
  Ref<Text> fpsText;
  float deltaTime = 0.0f;  // smoothed scaled frame time, seconds

  void OnFrame() override;
  static void Describe(TypeBuilder<FpsLabel>& t);
};

class QuitOnEscapeOrBack : public Component {
 public:
  void OnFrame() override;
  static void Describe(TypeBuilder<QuitOnEscapeOrBack>& t);
};

}  // namespace flipstick
