#pragma once
// Small interface helpers any scene may use: a panel that closes itself (resuming a paused
// game), a smoothed frame-rate label, and quitting on the back key.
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
