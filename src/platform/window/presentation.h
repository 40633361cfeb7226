#pragma once
// What main() needs of the platform to present the game: the window (or none), the renderer,
// sound, widget input, and the frame loop's timing. Headless runs get the same systems minus
// the window and the renderer, so they play the same game.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/math.h"

namespace flipstick {

class Engine;
class Renderer;
class Window;
class WidgetInput;

class Presentation {
 public:
  enum class Mode { Headless, Offscreen, Windowed };

  // Null, with a one-line reason in `error`, when the window cannot open; `noDisplay` is then
  // set when that is because there is no display.
  static std::unique_ptr<Presentation> Open(Mode mode, std::optional<Vec2> screen, std::string& error, bool& noDisplay);
  ~Presentation();

  Mode mode() const { return mode_; }
  // The screen the engine starts with: --screen, else the window's drawable size.
  Vec2 screenSize() const { return screen_; }
  // Adds sound, widget input and (with a window) the renderer to the engine. `scripted`: the
  // automation driver runs the frames. False when the renderer cannot run on this GPU.
  bool Install(Engine& engine, bool scripted, std::string& error);
  Renderer* renderer() const { return renderer_; }

  // One interactive frame's start: device events into the engine; returns the frame time:
  // `fixed` when given, else real time windowed and 1/60 s otherwise.
  float BeginFrame(Engine& engine, std::optional<float> fixed);
  // Writes the last rendered frame; null when nothing is rendered (headless).
  std::function<std::string(const std::string&)> screenshotFunction() const;

 private:
  Presentation() = default;
  Mode mode_ = Mode::Headless;
  Vec2 screen_{1080.0f, 2340.0f};
  std::unique_ptr<Window> window_;
  Renderer* renderer_ = nullptr;
  WidgetInput* widgets_ = nullptr;
  bool firstFrame_ = true;
};

}  // namespace flipstick
