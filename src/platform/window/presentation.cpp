/*
 * Opens the display for one of three modes, adds the matching systems to the engine and times the
 * frames. Open must succeed before Install, and BeginFrame relies on the widget input and renderer
 * pointers that Install stores. The engine owns those systems, while the window stays owned here.
 */
#include "platform/window/presentation.h"

#include "platform/audio/audio.h"
#include "platform/effects/effects.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/window/portrait_frame.h"
#include "platform/window/widget_input.h"
#include "platform/window/window.h"

namespace flipstick {

namespace {

// Keeps a scripted window answering the OS: its events are drained after every frame.
class WindowEventDrain : public EngineSystem {
 public:
  explicit WindowEventDrain(Window& window) : window_(window) {}
  void Render() override { window_.DrainEvents(); }

 private:
  Window& window_;
};

}  // namespace

Presentation::~Presentation() = default;

std::unique_ptr<Presentation> Presentation::Open(Mode mode, std::optional<Vec2> screen, std::string& error, bool& noDisplay) {
  noDisplay = false;
  std::unique_ptr<Presentation> p(new Presentation());
  p->mode_ = mode;
  if (mode == Mode::Headless) {
    p->screen_ = FramePortrait(screen.value_or(Vec2(1080.0f, 2340.0f))).size;
    return p;
  }
  p->window_ = Window::Open(mode == Mode::Offscreen ? Window::Mode::Offscreen : Window::Mode::Windowed, screen, error);
  if (!p->window_) {
    // Matches the exact text Window::Open writes, so the two strings must change together; any
    // other failure leaves the flag false.
    noDisplay = error == "no display";
    return nullptr;
  }
  p->screen_ = FramePortrait(p->window_->drawableSize()).size;
  return p;
}

bool Presentation::Install(Engine& engine, bool scripted, std::string& error) {
  AudioSystem::Install(engine, mode_ != Mode::Headless);
  widgets_ = &WidgetInput::Install(engine);
  if (!window_) return true;
  std::unique_ptr<Renderer> r = Renderer::Create(engine);
  if (!r) {
    error = "the renderer cannot run on this GPU";
    return false;
  }
  // The callback keeps this raw pointer, so the window must outlive the last frame the renderer
  // presents.
  Window* w = window_.get();
  // The swap runs on the render thread, after each frame is drawn.
  if (mode_ == Mode::Windowed) r->set_present([w] { w->Present(); });
  renderer_ = engine.AddSystem(std::move(r));
  // Scripts drive the game between frames; the OS window keeps answering meanwhile. Events are
  // the game thread's.
  if (scripted && mode_ == Mode::Windowed) engine.AddSystem(std::make_unique<WindowEventDrain>(*w));
  Effects::Install(engine);  // only where frames are drawn
  return true;
}

float Presentation::BeginFrame(Engine& engine, std::optional<float> fixed) {
  float dt = fixed.value_or(1.0f / 60.0f);
  if (window_) {
    if (mode_ == Mode::Windowed) {
      // Called even with a fixed step, since it also does the frame-rate wait. The first
      // measurement reaches back to the window's opening, so that frame uses 1/60 s instead.
      const double real = window_->Pace(Quality::targetFrameRate());
      if (!fixed && !firstFrame_) dt = static_cast<float>(real);
    }
    window_->PumpEvents(engine, widgets_);
    if (renderer_) {
      // Recomputed every frame because the window can be resized: a 1920 by 1080 drawable gives an
      // 810 wide frame starting at x = 555.
      renderer_->set_presentOrigin(FramePortrait(window_->drawableSize()).origin);
      // Reading clears the flag, and PumpEvents sets it, so checking afterwards catches a return
      // to the foreground in the same frame.
      if (window_->TakeSurfaceChanged()) renderer_->SurfaceChanged();
    }
  }
  firstFrame_ = false;
  return dt;
}

std::function<std::string(const std::string&)> Presentation::screenshotFunction() const {
  if (!renderer_) return nullptr;
  Renderer* r = renderer_;
  return [r](const std::string& path) { return r->Screenshot(path); };
}

}  // namespace flipstick
