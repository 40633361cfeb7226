#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/automation.h"
#include "app/check_content.h"
#include "app/game_types.h"
#include "app/options.h"
#include "core/random.h"
#include "platform/content/component_types.h"
#include "platform/app/application.h"
#include "platform/content/content_library.h"
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "platform/window/presentation.h"

using namespace flipstick;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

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

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (auto exit = ParseOptions(argc, argv, options)) return *exit;
  if (options.checkContent) return CheckContent(options);

  if (options.seed) Random::Seed(*options.seed);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);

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

  const auto& build = engine.content().buildScenes();
  const std::string first = !options.scene.empty() ? options.scene : (build.empty() ? "" : build.front());
  if (first.empty() || !engine.LoadSceneNow(first)) {
    log::Error("cannot start: scene \"", first, "\" did not load");
    return 1;
  }

  int exitCode = 0;
  if (options.automation) {
    AutomationDriver driver(engine, options.dt.value_or(1.0f / 60.0f), presentation->screenshotFunction());
    driver.Run(std::cin, std::cout);
  } else {
    for (long long frame = 0; !g_stop && !engine.quitRequested(); ++frame) {
      if (options.frames && frame >= *options.frames) break;
      engine.RunFrame(presentation->BeginFrame(engine, options.dt));
    }
    if (!options.screenshot.empty()) {
      const auto shoot = presentation->screenshotFunction();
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
