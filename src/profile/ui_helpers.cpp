/*
 * Independent components that act through the engine and the sound manager: one is called to close
 * its panel, the other two poll every frame.
 */
#include "profile/ui_helpers.h"

#include <cmath>
#include <cstdio>

#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "profile/game_speed.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"

namespace flipstick {

void ClosablePanel::ClosePanel() {
  // A panel over a paused game resumes it as it closes.
  game_speed::Normal(engine());
  object().SetActive(false);
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

void ClosablePanel::Describe(TypeBuilder<ClosablePanel>& t) { t.Call("ClosePanel", &ClosablePanel::ClosePanel); }

// Moves the average a tenth of the way to the current frame time. It starts at 0, so a first frame
// of 0.02 s gives 0.002 and shows about 500.
void FpsLabel::OnFrame() {
  // Scaled time: while paused the frame time is 0 and the shown rate climbs.
  deltaTime += (engine().clock().delta() - deltaTime) * 0.1f;
  Text* label = fpsText.get();
  if (!label) return;
  const float rate = std::ceil(1.0f / deltaTime);
  char buffer[48];
  // A smoothed time of 0 divides to infinity, which gets fixed text.
  if (std::isfinite(rate))
    std::snprintf(buffer, sizeof buffer, "FPS: %.0f", static_cast<double>(rate));
  else
    std::snprintf(buffer, sizeof buffer, "FPS: Infinity");
  // Assigns only on a change, leaving the label untouched otherwise.
  if (label->text != buffer) label->text = buffer;
}

void FpsLabel::Describe(TypeBuilder<FpsLabel>& t) {
  t.Field("fpsText", &FpsLabel::fpsText).Field("deltaTime", &FpsLabel::deltaTime);
}

void QuitOnEscapeOrBack::OnFrame() {
  if (engine().input().BackPressed()) engine().RequestQuit();
}

void QuitOnEscapeOrBack::Describe(TypeBuilder<QuitOnEscapeOrBack>&) {}

}  // namespace flipstick
