// Frames per second and main-thread CPU per frame of the shipped scenes rendered offscreen, per
// scene, quality level and screen size, the way the game runs them (logic, physics, render).
// The GPU is whatever the offscreen context gets (Mesa llvmpipe on a machine without one), so
// the figures are a software GPU's fill rate. Each case: a warm-up, then a block of frames
// timed on the wall clock up to the GPU's last pixel, on the main (game) thread's CPU clock and
// on the render thread's (which submits the GL work and, on a software GPU, transforms and bins
// the triangles; a phone's GPU does that part itself).
//   bench_frame_rate --benchmark_filter='Gameplay1/3/1080'
#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "app/game_types.h"
#include "app/options.h"
#include "platform/app/application.h"
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"
#include "platform/render/quality.h"
#include "platform/render/renderer.h"
#include "platform/scene/engine.h"
#include "platform/window/presentation.h"

#include "scratch_dir.h"

namespace flipstick {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmUpFrames = 20;
constexpr int kTimedFrames = 60;

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_FrameRate(benchmark::State& state, const char* scene) {
  const int level = static_cast<int>(state.range(0));
  const Vec2 screen(static_cast<float>(state.range(1)), static_cast<float>(state.range(1)) * 2340.0f / 1080.0f);
  log::SetMinimumLevel(log::Level::Warning);
  ScratchDir data{"flipstick-bench-frames"};
  std::string error;
  bool noDisplay = false;
  auto presentation = Presentation::Open(Presentation::Mode::Offscreen, screen, error, noDisplay);
  if (!presentation) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::filesystem::path content = DefaultContentDir("");
  auto engine = std::make_unique<Engine>(EngineConfig{content, presentation->screenSize(), Preferences::Open(data.path())});
  RegisterAllTypes(engine->types());
  InstallPhysics(*engine);
  if (!presentation->Install(*engine, true, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  InstallAppServices(*engine, content, true);
  // The menu applies the stored level when it loads; gameplay scenes keep the current one.
  engine->prefs().SetString("FirstQualityGraphic", "OK");
  engine->prefs().SetInt("QualityGraphic", level);
  engine->prefs().SetString("OfflineMode", "EndlessMode");
  Quality::SetLevel(level);
  if (!engine->LoadSceneNow(scene)) {
    state.SkipWithError("the scene did not load");
    return;
  }
  Renderer& renderer = *presentation->renderer();
  for (int i = 0; i < kWarmUpFrames; ++i) engine->RunFrame(kFrame);
  renderer.Finish();
  double wall = 0.0, cpu = 0.0, renderCpu = 0.0;
  long long frames = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const double renderCpuStart = renderer.renderThreadCpuSeconds();
    for (int i = 0; i < kTimedFrames; ++i) engine->RunFrame(kFrame);
    cpu += ThreadCpuSeconds() - cpuStart;
    renderer.Finish();
    renderCpu += renderer.renderThreadCpuSeconds() - renderCpuStart;
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    wall += took;
    frames += kTimedFrames;
    state.SetIterationTime(took);
  }
  state.counters["fps"] = static_cast<double>(frames) / wall;
  state.counters["cpu_ms_per_frame"] = cpu / static_cast<double>(frames) * 1e3;
  state.counters["render_cpu_ms_per_frame"] = renderCpu / static_cast<double>(frames) * 1e3;
  // Of the last frame: what the renderer asked of the GPU.
  state.counters["draw_calls"] = renderer.stats().drawCalls;
  state.counters["triangles"] = renderer.stats().triangles;
  state.SetLabel(Quality::current().name);
  engine.reset();
  Quality::SetLevel(Quality::kDefaultLevel);
}

void Levels(benchmark::internal::Benchmark* b) {
  for (int width : {1080, 540})
    for (int level = 0; level < Quality::count(); ++level) b->Args({level, width});
  b->ArgNames({"level", "width"})->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_FrameRate, Menu, "Menu")->Apply(Levels);
BENCHMARK_CAPTURE(BM_FrameRate, Racing, "Gameplay1")->Apply(Levels);
BENCHMARK_CAPTURE(BM_FrameRate, Flipping, "Gameplay2")->Apply(Levels);
BENCHMARK_CAPTURE(BM_FrameRate, Survival, "Gameplay3")->Apply(Levels);
BENCHMARK_CAPTURE(BM_FrameRate, Destroy, "Gameplay4")->Apply(Levels);

}  // namespace
}  // namespace flipstick
