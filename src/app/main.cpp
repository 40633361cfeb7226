/*
 * Takes the process from command line to exit code: options are parsed, bundled content is
 * unpacked where a storage folder calls for it, and then either the content check reports or the
 * game starts. A start locks the profile before opening its preferences, and opens the
 * presentation before the engine, which is built with its screen size. Frames then come from
 * automation requests on standard input, or from a loop that ends on a signal, a quit request or a
 * frame limit. Both routes finish by sending the engine its quit notice.
 */
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/automation.h"
#include "app/check_content.h"
#include "app/game_types.h"
#include "app/options.h"
#include "app/save_notice.h"
#include "core/random.h"
#include "platform/app/allocator_settings.h"
#include "platform/app/android_storage.h"
#include "platform/app/application.h"
#include "platform/app/bundled_content.h"
#include "platform/content/component_types.h"
#include "platform/content/content_library.h"
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"
#include "platform/preferences/profile_lock.h"
#include "platform/scene/engine.h"
#include "platform/window/presentation.h"

using namespace flipstick;

namespace {

// The handler only sets this flag, since little else is allowed inside a signal handler. The frame
// loop tests it between frames, so a frame under way completes before the run ends.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Prints to standard output and returns 1 on any error, so a script can rely on the exit code
// alone.
int CheckContent(const Options& options) {
  const ContentCheck check = CheckAllContent(options.contentDir);
  for (const auto& e : check.errors) std::printf("%s\n", e.c_str());
  if (!check.errors.empty()) {
    std::printf("%zu content error%s\n", check.errors.size(), check.errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("content ok: %zu scenes, %zu templates, %zu ad creatives\n", check.scenes, check.templates, check.creatives);
  return 0;
}

int RunGame(int argc, char** argv) {
  ConfigureAllocator();
  Options options;
  // A returned value means the run ends here with that exit code; otherwise the options are filled
  // in and the start goes on.
  if (auto exit = ParseOptions(argc, argv, options)) return *exit;
  if (const auto android = AndroidStorageDir(); !android.empty()) {
    // The content ships in the package's assets, which only SDL can read; the loaders want files.
    std::string error;
    if (UnpackBundledContent("", android, error).empty()) {
      log::Error("cannot start: ", error);
      return 1;
    }
  }
  // Checked before the lock and the window, so content can be validated while a game holds the
  // profile, or without a display.
  if (options.checkContent) return CheckContent(options);

  // One game per profile folder, for the life of the process (see ProfileLock).
  std::unique_ptr<ProfileLock> profileLock;
  std::string lockError;
  // A profile in use ends the start, while a lock that cannot be taken at all only costs a
  // warning. The lock is declared before the engine, so it is released after the engine is
  // destroyed.
  switch (ProfileLock::Acquire(options.dataDir, profileLock, lockError)) {
    case ProfileLock::Result::Locked: break;
    case ProfileLock::Result::InUse:
      std::fprintf(stderr, "flipstick: the profile folder %s is in use by another running game; give each game its own --data-dir\n",
                   options.dataDir.c_str());
      return 1;
    case ProfileLock::Result::Unavailable:
      log::Warning("cannot lock the profile folder ", options.dataDir.string(), " (", lockError, ")");
      break;
  }

  // Seeding comes before the engine exists and any scene loads, so random draws made during
  // loading follow the seed too.
  if (options.seed) Random::Seed(*options.seed);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  // A reader that closes the automation replies (or a closed log pipe) ends the run through a
  // failed write, not a signal that would skip saving.
  std::signal(SIGPIPE, SIG_IGN);

  // Headless: no window and no GL; --offscreen: the same frames rendered without a display.
  const Presentation::Mode mode = options.headless    ? Presentation::Mode::Headless
                                  : options.offscreen ? Presentation::Mode::Offscreen
                                                      : Presentation::Mode::Windowed;
  std::string error;
  bool noDisplay = false;
  std::unique_ptr<Presentation> presentation = Presentation::Open(mode, options.screen, error, noDisplay);
  if (!presentation) {
    if (noDisplay)
      std::fprintf(stderr, "flipstick: no display found; to play without one, run ./run --offscreen (or --headless)\n");
    else
      std::fprintf(stderr, "flipstick: cannot open the game's window: %s\n", error.c_str());
    return 1;
  }
  Engine engine(EngineConfig{options.contentDir, presentation->screenSize(), Preferences::Open(options.dataDir)});
  RegisterAllTypes(engine.types());
  InstallPhysics(engine);
  if (!presentation->Install(engine, options.automation, error)) {
    std::fprintf(stderr, "flipstick: %s; run with --headless to play without rendering\n", error.c_str());
    return 1;
  }
  // Build settings (content/config.json), links and rewarded videos. Runs without a display
  // only log the links they would open.
  InstallAppServices(engine, options.contentDir, options.headless || options.offscreen, options.server);
  SaveNotice::Install(engine);

  const auto& build = engine.content().buildScenes();
  // A scene given in the options wins over the build list. The empty test matters because front()
  // on an empty list is undefined.
  const std::string first = !options.scene.empty() ? options.scene : (build.empty() ? "" : build.front());
  if (first.empty()) {
    log::Error("cannot start: the build list of ", options.contentDir.string(), " names no scene");
    return 1;
  }
  if (!engine.LoadSceneNow(first)) {
    if (!options.scene.empty())
      log::Error("--scene: scene \"", first, "\" did not load (see above; --check-content lists every content error)");
    else
      log::Error("cannot start: scene \"", first, "\" did not load (see above; --check-content lists every content error)");
    return 1;
  }

  int exitCode = 0;
  if (options.automation) {
    AutomationDriver driver(engine, options.dt.value_or(1.0f / 60.0f), presentation->screenshotFunction());
    driver.Run(std::cin, std::cout);
  } else {
    for (long long frame = 0; !g_stop && !engine.quitRequested(); ++frame) {
      // The count is tested before the frame runs: a limit of 3 runs frames 0, 1 and 2, and a
      // limit of 0 runs none.
      if (options.frames && frame >= *options.frames) break;
      engine.RunFrame(presentation->BeginFrame(engine, options.dt));
    }
    if (!options.screenshot.empty()) {
      const auto shoot = presentation->screenshotFunction();
      // An empty text means success. A failure changes only the exit code, so the quit notice
      // below is still sent.
      const std::string failed = shoot ? shoot(options.screenshot.string()) : "screenshots need a rendered run (--offscreen)";
      if (!failed.empty()) {
        log::Error("screenshot: ", failed);
        exitCode = 1;
      }
    }
  }
  engine.SendApplicationQuit();
  return exitCode;
}

}  // namespace

#ifdef __ANDROID__
// SDL's Java glue loads libmain.so and calls SDL_main on the game's thread.
extern "C" __attribute__((visibility("default"))) int SDL_main(int argc, char** argv) { return RunGame(argc, argv); }
#else
int main(int argc, char** argv) { return RunGame(argc, argv); }
#endif
