#pragma once
// The SDL window and its OpenGL ES 3.0 context, device input and application events.
// Offscreen runs use SDL's offscreen video driver (EGL, no display) and render the same frames.
#include <memory>
#include <optional>
#include <string>

#include "core/math.h"

namespace flipstick {

class Engine;
class WidgetInput;

class Window {
 public:
  enum class Mode { Windowed, Offscreen };

  // Null, with the reason in `error`, when it cannot open (no display, no GL ES 3.0).
  // `size` is the drawable size; windowed, the default fits the desktop in portrait.
  static std::unique_ptr<Window> Open(Mode mode, std::optional<Vec2> size, std::string& error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Mode mode() const { return mode_; }
  Vec2 drawableSize() const;
  // Device events to the engine: pointer (left mouse button, first touch), back key (Escape,
  // the phone's back button), text input for the focused field, pause, resume and quit.
  // Also follows the drawable size into engine.screenSize().
  void PumpEvents(Engine& engine, WidgetInput* widgets);
  // Keeps the OS window responsive while scripts drive the game, without delivering input.
  void DrainEvents();
  // Swaps the window's buffers; on the thread the GL context is current on (the render thread).
  void Present();
  // Whether the app came back to the foreground since the last call: on a phone its GL surface
  // was made again, and the thread drawing into it must bind it again.
  bool TakeSurfaceChanged();
  // Sleeps out the rest of the frame when vsync does not pace it; returns seconds since the
  // previous call.
  double Pace(int targetFrameRate);
  bool vsync() const { return vsync_; }

 private:
  Window() = default;
  struct Sdl;
  std::unique_ptr<Sdl> sdl_;
  Mode mode_ = Mode::Windowed;
  Vec2 offscreenSize_{0.0f};  // the screen an offscreen window stands for
  bool vsync_ = false;
  bool textInput_ = false;
  bool surfaceChanged_ = false;
  long long touchId_ = -1;  // the finger that drives the pointer
  Vec2 lastPointer_{0.0f};  // the last finite pointer position
  unsigned long long lastTick_ = 0;
};

}  // namespace flipstick
