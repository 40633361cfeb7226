#include "platform/window/window.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/window/portrait_frame.h"
#include "platform/window/widget_input.h"

namespace flipstick {

struct Window::Sdl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  ~Sdl() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }
};

namespace {

bool HasDisplayEnvironment() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

// Portrait at about 9:19.5, as tall as the desktop allows with room for the panel and title.
Vec2 FitDesktop() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, 1280, 800};
  float h = static_cast<float>(usable.h) * 0.92f;
  float w = h * 9.0f / 19.5f;
  if (w > static_cast<float>(usable.w) * 0.9f) {
    w = static_cast<float>(usable.w) * 0.9f;
    h = w * 19.5f / 9.0f;
  }
  return {std::max(w, 180.0f), std::max(h, 390.0f)};
}

}  // namespace

std::unique_ptr<Window> Window::Open(Mode mode, std::optional<Vec2> size, std::string& error) {
  if (mode == Mode::Windowed && !HasDisplayEnvironment()) {
#if !defined(__ANDROID__)
    error = "no display";
    return nullptr;
#endif
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, mode == Mode::Offscreen ? "offscreen" : "");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");  // touches arrive once, as touches
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Phones stay upright: without this SDL lets a resizable window follow the sensor, over the
  // portrait orientation the Android manifest asks for.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  w->sdl_ = std::make_unique<Sdl>();
  w->mode_ = mode;
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (mode == Mode::Windowed && (driver == "offscreen" || driver == "dummy")) {
    // SDL falls back to these when no real display answers.
    error = "no display";
    return nullptr;
  }

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own targets
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  const Vec2 want = size.value_or(mode == Mode::Offscreen ? Vec2(1080.0f, 2340.0f) : FitDesktop());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (mode == Mode::Windowed) flags |= SDL_WINDOW_RESIZABLE;
  else flags |= SDL_WINDOW_HIDDEN;
  // Offscreen frames stay in the renderer's targets and nothing is drawn to the window, so its
  // surface is kept tiny (a screen-sized one would be tens of MB of memory for nothing).
  const Vec2 surface = mode == Mode::Offscreen ? Vec2(16.0f) : want;
  w->offscreenSize_ = want;
  w->sdl_->window = SDL_CreateWindow("Flipstick", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     static_cast<int>(surface.x), static_cast<int>(surface.y), flags);
  if (!w->sdl_->window) {
    error = SDL_GetError();
    return nullptr;
  }
  w->sdl_->context = SDL_GL_CreateContext(w->sdl_->window);
  if (!w->sdl_->context) {
    error = std::string("no OpenGL ES 3.0 context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->sdl_->window, w->sdl_->context);
  // Windowed play paces on vsync; offscreen frames run as fast as they render.
  w->vsync_ = mode == Mode::Windowed && SDL_GL_SetSwapInterval(1) == 0;
  if (mode == Mode::Offscreen) SDL_GL_SetSwapInterval(0);
  SDL_StopTextInput();
  w->lastTick_ = SDL_GetPerformanceCounter();
  return w;
}

Window::~Window() {
  if (textInput_) SDL_StopTextInput();
}

Vec2 Window::drawableSize() const {
  if (mode_ == Mode::Offscreen) return offscreenSize_;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(sdl_->window, &w, &h);
  return {static_cast<float>(w), static_cast<float>(h)};
}

void Window::PumpEvents(Engine& engine, WidgetInput* widgets) {
  const Vec2 drawable = drawableSize();
  int windowW = 0, windowH = 0;
  SDL_GetWindowSize(sdl_->window, &windowW, &windowH);
  // Mouse positions are in window points; the game's pointer is in drawable pixels from the bottom.
  const float sx = windowW > 0 ? drawable.x / static_cast<float>(windowW) : 1.0f;
  const float sy = windowH > 0 ? drawable.y / static_cast<float>(windowH) : 1.0f;
  // The game's screen is the portrait frame inside the drawable; positions are relative to it.
  const PortraitFrame frame = FramePortrait(drawable);
  auto fromMouse = [&](int x, int y) {
    return Vec2(static_cast<float>(x) * sx, drawable.y - static_cast<float>(y) * sy) - frame.origin;
  };
  auto fromTouch = [&](float x, float y) { return Vec2(x * drawable.x, drawable.y - y * drawable.y) - frame.origin; };
  // A device or driver that reports a NaN or infinite position must not reach the game (the
  // throw would carry it into the physics): a press or move there is dropped, a release is kept
  // at the last good position so the pointer does not stay down.
  auto queue = [&](PointerPhase phase, Vec2 at) {
    if (!IsFinite(at)) {
      log::Warning("input: ignored a pointer event at a non-finite position");
      if (phase != PointerPhase::Up) return;
      at = lastPointer_;
    }
    lastPointer_ = at;
    engine.input().QueuePointer(phase, at);
  };

  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: engine.RequestQuit(); break;
      case SDL_APP_WILLENTERBACKGROUND:
        if (AudioSystem* audio = AudioSystem::Of(engine)) audio->PauseAll(true);
        engine.SendApplicationPause(true);
        break;
      case SDL_APP_DIDENTERFOREGROUND:
        surfaceChanged_ = true;
        if (AudioSystem* audio = AudioSystem::Of(engine)) audio->PauseAll(false);
        engine.SendApplicationPause(false);
        break;
      case SDL_APP_TERMINATING: engine.RequestQuit(); break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          queue(PointerPhase::Down, fromMouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
          queue(PointerPhase::Up, fromMouse(e.button.x, e.button.y));
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
          queue(PointerPhase::Move, fromMouse(e.motion.x, e.motion.y));
        break;
      // Only the first finger down drives the pointer; the others are ignored until it lifts.
      case SDL_FINGERDOWN:
        if (touchId_ < 0) {
          touchId_ = static_cast<long long>(e.tfinger.fingerId);
          queue(PointerPhase::Down, fromTouch(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_FINGERMOTION:
        if (static_cast<long long>(e.tfinger.fingerId) == touchId_)
          queue(PointerPhase::Move, fromTouch(e.tfinger.x, e.tfinger.y));
        break;
      case SDL_FINGERUP:
        if (static_cast<long long>(e.tfinger.fingerId) == touchId_) {
          touchId_ = -1;
          queue(PointerPhase::Up, fromTouch(e.tfinger.x, e.tfinger.y));
        }
        break;
      case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
          if (!e.key.repeat) engine.input().QueueBack();
        } else if (widgets && widgets->focused()) {
          if (e.key.keysym.sym == SDLK_BACKSPACE) widgets->Backspace();
          else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) widgets->EndEdit();
        }
        break;
      case SDL_TEXTINPUT:
        if (widgets && widgets->focused()) widgets->TypeText(e.text.text);
        break;
      default: break;
    }
  }
  engine.set_screenSize(FramePortrait(drawableSize()).size);

  // Text input (the soft keyboard on phones) is on while a field has the focus.
  const bool wantText = widgets && widgets->focused();
  if (wantText != textInput_) {
    textInput_ = wantText;
    if (wantText) {
      const ScreenRect r = widgets->focusedRect();
      SDL_Rect area{static_cast<int>((r.x + frame.origin.x) / sx), static_cast<int>((drawable.y - r.y - r.height - frame.origin.y) / sy),
                    static_cast<int>(r.width / sx), static_cast<int>(r.height / sy)};
      SDL_SetTextInputRect(&area);
      SDL_StartTextInput();
    } else {
      SDL_StopTextInput();
    }
  }
}

void Window::DrainEvents() {
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Window::Present() { SDL_GL_SwapWindow(sdl_->window); }

bool Window::TakeSurfaceChanged() {
  const bool changed = surfaceChanged_;
  surfaceChanged_ = false;
  return changed;
}

double Window::Pace(int targetFrameRate) {
  const Uint64 frequency = SDL_GetPerformanceFrequency();
  if (!vsync_ && targetFrameRate > 0) {
    const Uint64 frameTicks = frequency / static_cast<Uint64>(targetFrameRate);
    const Uint64 elapsed = SDL_GetPerformanceCounter() - lastTick_;
    if (elapsed < frameTicks) SDL_Delay(static_cast<Uint32>((frameTicks - elapsed) * 1000 / frequency));
  }
  const Uint64 now = SDL_GetPerformanceCounter();
  const double seconds = static_cast<double>(now - lastTick_) / static_cast<double>(frequency);
  lastTick_ = now;
  return seconds;
}

}  // namespace flipstick
