// CPU time of collecting a frame on the game thread for a gameplay-like scene (150 meshes of six
// primitive kinds, 40 widgets with text), drawn offscreen. The render thread's and the GPU's work
// is kept out of the timing by waiting for it with the clock paused. Reports the draw calls per frame as a counter. A second case
// adds effects at their busiest: every world burst of a destroy-mode hit, a landing and a flip
// alive at once, and confetti over the widgets, timed over whole frames (their motion too) with
// the heap allocations per frame.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "allocation_counter.h"
#include "app/game_types.h"
#include "platform/effects/effects.h"
#include "platform/effects/particle_emitter.h"
#include "platform/preferences/preferences.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/window/window.h"

namespace {

using namespace flipstick;
using Json = nlohmann::json;

std::filesystem::path WriteContent() {
  const auto dir = std::filesystem::temp_directory_path() / "flipstick-bench-render";
  std::filesystem::create_directories(dir / "scenes");
  std::ofstream(dir / "build.json") << R"({"scenes": ["Play"]})";
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-6, 6), z(0, 60), angle(0, 360);
  const Json shapes = Json::parse(R"([{"shape": "Box", "size": [1.5, 1.5, 1.5]}, {"shape": "Cylinder", "radius": 0.7, "height": 2},
    {"shape": "Sphere", "radius": 0.8}, {"shape": "Cone", "radius": 0.8, "height": 1.6},
    {"shape": "Torus", "radius": 0.8, "tubeRadius": 0.3}, {"shape": "Capsule", "radius": 0.5, "height": 2}])");
  const char* colors[] = {"#FF6B3D", "#2F7FE0", "#FFD23F", "#9B5DE5", "#F15BB5", "#00BBF9"};
  Json objects = Json::array();
  objects.push_back(Json::parse(R"({"name": "Camera", "tag": "MainCamera", "position": [0, 6, -14], "rotation": [18, 0, 0],
    "components": [{"type": "Camera"}, {"type": "PostProcessProfile", "bloom": {"active": true}, "vignette": {"active": true}}]})"));
  objects.push_back(Json::parse(R"({"name": "Sun", "rotation": [50, -35, 0], "components": [{"type": "Light"}]})"));
  for (int i = 0; i < 150; ++i)
    objects.push_back({{"name", "Prop" + std::to_string(i)},
                       {"position", {x(rng), 0.8f, z(rng)}},
                       {"rotation", {0, angle(rng), 0}},
                       {"components", {{{"type", "MeshRenderer"}, {"mesh", shapes[i % 6]}, {"color", colors[i % 6]},
                                        {"shading", i % 2 ? "Smooth" : "Flat"}}}}});
  Json widgets = Json::array();
  for (int i = 0; i < 20; ++i) {
    const float y = 80.0f * static_cast<float>(i);
    widgets.push_back({{"name", "Panel" + std::to_string(i)},
                       {"components", {{{"type", "WidgetRect"}, {"anchoredPosition", {0, y - 800}}, {"sizeDelta", {600, 70}}},
                                       {{"type", "Image"}, {"shape", "RoundedRectangle"}, {"color", "#FFFFFFCC"}}}},
                       {"children", {{{"name", "Label"},
                                      {"components", {{{"type", "WidgetRect"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                                                      {{"type", "Text"}, {"text", "Score " + std::to_string(i * 37)}, {"fontSize", 44}}}}}}}});
  }
  // Bursts that outlive the run, so every frame draws all of them.
  for (int i = 0; i < 3; ++i)
    objects.push_back({{"name", "Burst" + std::to_string(i)},
                       {"position", {static_cast<float>(i * 2 - 2), 2, 4}},
                       {"components", {{{"type", "ParticleEmitter"}, {"capacity", 120}, {"burst", 120}, {"lifetime", {1000, 1000}},
                                        {"speed", {0.1, 0.3}}, {"spread", 180}, {"size", {0.3, 0.3}}, {"stretch", i == 1 ? 0.05 : 0.0}}}}});
  widgets.push_back({{"name", "Confetti"},
                     {"components", {{{"type", "WidgetRect"}},
                                     {{"type", "ParticleEmitter"}, {"capacity", 120}, {"burst", 120}, {"lifetime", {1000, 1000}},
                                      {"speed", {10, 40}}, {"spread", 180}, {"size", {26, 26}}, {"shape", "Square"}, {"spin", 600}}}}});
  objects.push_back({{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}, {{"type", "WidgetRect"}}}}, {"children", widgets}});
  std::ofstream(dir / "scenes" / "Play.json") << Json{{"environment", {{"skyTop", "#3C8CE7"}, {"skyHorizon", "#CDEBFF"}, {"fogEnd", 90}}},
                                                      {"objects", objects}}.dump();
  return dir;
}

// The scene of WriteContent() loaded offscreen at a quality level, with a renderer; null (and
// the benchmark skipped) when it cannot be.
struct Bench {
  std::unique_ptr<Window> window;
  std::unique_ptr<Engine> engine;
  Renderer* renderer = nullptr;
};
std::optional<Bench> OpenBench(benchmark::State& state, int level) {
  std::string error;
  Bench b;
  b.window = Window::Open(Window::Mode::Offscreen, Vec2(1080, 2340), error);
  if (!b.window) {
    state.SkipWithError(error.c_str());
    return std::nullopt;
  }
  Quality::SetLevel(level);
  b.engine = std::make_unique<Engine>(EngineConfig{WriteContent(), Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypes(b.engine->types());
  if (!b.engine->LoadSceneNow("Play")) {
    state.SkipWithError("scene did not load");
    return std::nullopt;
  }
  b.renderer = b.engine->AddSystem(Renderer::Create(*b.engine));
  return b;
}

void BM_RenderGameplayFrame(benchmark::State& state) {
  auto bench = OpenBench(state, static_cast<int>(state.range(0)));
  if (!bench) return;
  Engine& engine = *bench->engine;
  Renderer* renderer = bench->renderer;
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0f / 60.0f);  // warm caches: glyphs, meshes, targets
  renderer->Finish();
  for (auto _ : state) {
    renderer->Render();
    state.PauseTiming();
    renderer->Finish();
    state.ResumeTiming();
  }
  state.counters["draw_calls"] = renderer->stats().drawCalls;
  state.counters["meshes"] = renderer->stats().meshes;
  state.counters["widget_calls"] = renderer->stats().widgetCalls;
  state.SetLabel(Quality::current().name);
  Quality::SetLevel(Quality::kDefaultLevel);
}
// A fixed count: the timed part is short beside the paused wait for the render thread, so a
// minimum time would run thousands of frames.
BENCHMARK(BM_RenderGameplayFrame)->Arg(0)->Arg(3)->Arg(5)->Iterations(200)->Unit(benchmark::kMicrosecond);

// Whole frames (logic, particle motion, render) with the bursts of the scene alive, or without.
void BM_FrameWithEffects(benchmark::State& state) {
  const bool bursts = state.range(0) != 0;
  auto bench = OpenBench(state, 3);
  if (!bench) return;
  Engine& engine = *bench->engine;
  Renderer* renderer = bench->renderer;
  Effects::Install(engine);
  if (bursts) {
    std::vector<ParticleEmitter*> emitters;
    engine.FindObjectsOfType(emitters);
    for (ParticleEmitter* e : emitters) e->Play();
  }
  for (int i = 0; i < 5; ++i) engine.RunFrame(1.0f / 60.0f);
  renderer->Finish();
  const long long allocations = g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    engine.RunFrame(1.0f / 60.0f);
    state.PauseTiming();
    renderer->Finish();
    ++frames;
    state.ResumeTiming();
  }
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - allocations) / static_cast<double>(frames);
  state.counters["particles"] = renderer->stats().particles;
  state.counters["draw_calls"] = renderer->stats().drawCalls;
  state.SetLabel(bursts ? "bursts alive" : "no bursts");
  Quality::SetLevel(Quality::kDefaultLevel);
}
BENCHMARK(BM_FrameWithEffects)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
