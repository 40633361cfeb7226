#include <csignal>
#include <cstdio>
#include <iostream>

#include "app/automation.h"
#include "app/game_types.h"
#include "app/options.h"
#include "core/random.h"
#include "platform/content/component_types.h"
#include "platform/content/content_library.h"
#include "platform/log/log.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"

using namespace flipstick;

namespace {

volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

int CheckContent(const Options& options) {
  Engine engine(EngineConfig{options.contentDir, Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypes(engine.types());
  const auto errors = engine.CheckContent();
  for (const auto& e : errors) std::printf("%s\n", e.ToString().c_str());
  if (!errors.empty()) {
    std::printf("%zu content error%s\n", errors.size(), errors.size() == 1 ? "" : "s");
    return 1;
  }
  std::printf("content ok: %zu scenes, %zu templates\n", engine.content().SceneNames().size(),
              engine.content().TemplateNames().size());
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

  if (!options.headless) {
    // The windowed renderer is not part of this build yet; play the same game headless.
    log::Warning("no renderer in this build: running headless");
    options.headless = true;
  }
  const Vec2 screen = options.screen.value_or(Vec2(1080.0f, 2340.0f));
  Engine engine(EngineConfig{options.contentDir, screen, Preferences::Open(options.dataDir)});
  RegisterAllTypes(engine.types());

  const auto& build = engine.content().buildScenes();
  const std::string first = !options.scene.empty() ? options.scene : (build.empty() ? "" : build.front());
  if (first.empty() || !engine.LoadSceneNow(first)) {
    log::Error("cannot start: scene \"", first, "\" did not load");
    return 1;
  }

  const float dt = options.dt.value_or(1.0f / 60.0f);
  if (options.automation) {
    AutomationDriver driver(engine, dt, nullptr);
    driver.Run(std::cin, std::cout);
  } else {
    for (long long frame = 0; !g_stop && !engine.quitRequested(); ++frame) {
      if (options.frames && frame >= *options.frames) break;
      engine.RunFrame(dt);
    }
  }
  engine.SendApplicationQuit();
  return 0;
}
