// Frame cost of the engine's component loop and of routine resumes, with a count of heap
// allocations per frame (expected zero once a scene is running).
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "platform/scene/engine.h"

#include "allocation_counter.h"

namespace flipstick {
namespace {

class Spin : public Component {
 public:
  float angle = 0.0f;
  void OnFrame() override { angle += engine().clock().delta(); }
};

Routine Ticker(int& ticks) {
  for (;;) {
    ++ticks;
    co_await NextFrame{};
  }
}

class Ticking : public Component {
 public:
  int ticks = 0;
  void OnCreate() override { StartRoutine(Ticker(ticks)); }
};

std::unique_ptr<Engine> MakeEngine() {
  return std::make_unique<Engine>(EngineConfig{std::filesystem::temp_directory_path(), Vec2(1080, 2340), nullptr});
}

// Runs frames of a scene of `count` objects each with one T, reporting ns per T and
// allocations per frame.
template <class T> void MeasureFrames(benchmark::State& state, const char* perItem) {
  auto engine = MakeEngine();
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) engine->CreateObject("o").AddComponent<T>();
  for (int i = 0; i < 10; ++i) engine->RunFrame(1.0f / 60.0f);  // past starts and list growth
  const long long before = g_allocations.load();
  long long frames = 0;
  for (auto _ : state) {
    engine->RunFrame(1.0f / 60.0f);
    ++frames;
  }
  state.counters[perItem] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load() - before) / static_cast<double>(frames);
}

void BM_FrameWithComponents(benchmark::State& state) { MeasureFrames<Spin>(state, "ns_per_component"); }
BENCHMARK(BM_FrameWithComponents)->Arg(1000);

void BM_RoutineResume(benchmark::State& state) { MeasureFrames<Ticking>(state, "ns_per_resume"); }
BENCHMARK(BM_RoutineResume)->Arg(1000);

}  // namespace
}  // namespace flipstick
