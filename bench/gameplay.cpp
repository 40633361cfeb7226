// Game logic plus physics of each offline mode, headless, with the shipped content: one minute
// of game time (3600 frames of 1/60 s) of endless play by a scripted player who swipes through
// the engine's input queue whenever the object is ready, and restarts the scene when the play
// ends, as the restart button does: the load runs at the end of that frame and is part of it.
// Reported per 60 Hz frame: the mean, the 99th percentile and the worst frame (wall clock, so
// a busy machine's preemption shows), and since runs with one seed play the same frames, each
// frame's least thread CPU time over the runs: the worst of those with what that frame did,
// and the restart frames' (mean and worst). Heap allocations per frame of play over the minute
// and over its steady state (from 10 s on, once the template pools hold what play asked them
// to prepare), Bullet's own apart (`bullet_`: the heap allocations of Bullet's memory, and the
// requests its recycled blocks serve, `bullet_requests_`); frames that load a scene (the
// restart, the steps of the copy it swaps in) are counted apart, per restart. Each mode also
// prints a checksum of every body's pose in every frame: two builds that print the same
// checksums play the same minute bit for bit.
//
// FLIPSTICK_FRAME_LIST=1 lists every frame over 0.1 ms with what it did. Under callgrind,
// FLIPSTICK_CALLGRIND_FRAMES=N,M dumps the instruction counts of those frames on their own:
//   FLIPSTICK_CALLGRIND_FRAMES=0,1762 valgrind --tool=callgrind bench_gameplay --benchmark_filter=Racing
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/game_types.h"
#include "app/options.h"
#include "core/random.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "platform/app/application.h"
#include "platform/log/log.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "platform/window/presentation.h"
#include "throw/throw_object.h"

#include "allocation_counter.h"
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define FLIPSTICK_HAS_CALLGRIND 1
#else
#define FLIPSTICK_HAS_CALLGRIND 0
#endif
#include "scratch_dir.h"

namespace flipstick {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerRun = 3600;
constexpr int kSwipeFrames = 8;
// Frames between the end of play and the restart: the push and the end panel are played too.
constexpr int kFramesBeforeRestart = 30;
constexpr int kSteadyFrom = 600;

// The headless game as the binary builds it, in this process.
struct HeadlessGame {
  ScratchDir data{"flipstick-bench"};
  std::unique_ptr<Presentation> presentation;
  std::unique_ptr<Engine> engine;

  explicit HeadlessGame(const std::string& scene) {
    log::SetMinimumLevel(log::Level::Warning);  // a line per restart would bury the figures
    const std::filesystem::path content = DefaultContentDir("");
    std::string error;
    bool noDisplay = false;
    presentation = Presentation::Open(Presentation::Mode::Headless, Vec2(1080, 2340), error, noDisplay);
    engine = std::make_unique<Engine>(EngineConfig{content, presentation->screenSize(), Preferences::Open(data.path())});
    RegisterAllTypes(engine->types());
    InstallPhysics(*engine);
    presentation->Install(*engine, true, error);
    InstallAppServices(*engine, content, true);
    engine->prefs().SetString("OfflineMode", "EndlessMode");
    loaded = engine->LoadSceneNow(scene);
  }
  bool loaded = false;
};

// Swipes by `swipe` pixels whenever the object will take a throw, one swipe at a time.
class ScriptedPlayer {
 public:
  ScriptedPlayer(Engine& engine, Vec2 swipe) : engine_(engine), swipe_(swipe) {}

  // Queues this frame's pointer events, if any; called before each frame.
  void BeforeFrame() {
    if (swipeFrame_ == 0) {
      if (!WillThrow()) return;
      engine_.input().QueuePointer(PointerPhase::Down, kFrom);
      swipeFrame_ = 1;
      ++throws_;
      return;
    }
    const float t = static_cast<float>(swipeFrame_) / static_cast<float>(kSwipeFrames - 1);
    engine_.input().QueuePointer(PointerPhase::Move, kFrom + swipe_ * t);
    if (swipeFrame_ == kSwipeFrames - 1) {
      engine_.input().QueuePointer(PointerPhase::Up, kFrom + swipe_);
      swipeFrame_ = 0;
    } else {
      ++swipeFrame_;
    }
  }
  int throws() const { return throws_; }

 private:
  static constexpr Vec2 kFrom{540.0f, 300.0f};

  bool WillThrow() const {
    const MatchManager* match = MatchManager::Instance();
    const ThrowObject* player = match ? match->player() : nullptr;
    if (!player || player->state != PlayerState::Playing || !player->readyToThrow) return false;
    // A survival object is always ready; the player throws once it hangs or has landed.
    if (player->mode().is(GameMode::Survival)) return player->pinned || player->heldAtSpawn();
    return true;
  }

  Engine& engine_;
  Vec2 swipe_;
  int swipeFrame_ = 0;
  int throws_ = 0;
};

// A checksum of every body's pose bits in every frame: the same on two builds only when play
// is the same bit for bit (the throw and restart counts see only large changes).
class PlayChecksum {
 public:
  void Add(const Scene& scene) {
    scene.ForEachObject([&](const Object& o) {
      if (!o.activeInHierarchy() || !o.GetComponent<RigidBody>()) return;
      const Vec3 position = o.transform().position();
      const Quat rotation = o.transform().rotation();
      uint32_t bits[7];
      std::memcpy(bits, &position, sizeof position);
      std::memcpy(bits + 3, &rotation, sizeof rotation);
      for (uint32_t b : bits) value_ = (value_ ^ b) * 1099511628211ull;  // FNV-1a over the words
    });
  }
  uint64_t value() const { return value_; }

 private:
  uint64_t value_ = 1469598103934665603ull;
};

bool PlayEnded() {
  const MatchManager* match = MatchManager::Instance();
  const ThrowObject* player = match ? match->player() : nullptr;
  return player && player->state == PlayerState::Ended;
}

// The calling thread's page faults (minor: a page first touched; major: one read from disk)
// and context switches (voluntary: it waited, e.g. on a disk sync; involuntary: preempted).
struct ThreadEvents {
  long minorFaults = 0, majorFaults = 0, waits = 0, preemptions = 0;
  static ThreadEvents Now() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {u.ru_minflt, u.ru_majflt, u.ru_nvcsw, u.ru_nivcsw};
  }
  ThreadEvents operator-(const ThreadEvents& o) const {
    return {minorFaults - o.minorFaults, majorFaults - o.majorFaults, waits - o.waits, preemptions - o.preemptions};
  }
};

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What one frame of the scripted minute did and cost. Runs with one seed play the same frames,
// so each frame's cost is kept as its least over the runs: what is left is the frame's own
// work, not the preemption of a busy machine.
struct FrameRecord {
  double cpu = 1e9;   // thread CPU seconds, least over the runs
  double wall = 1e9;  // seconds, least over the runs
  double worstWall = 0.0;  // seconds, most over the runs, with that run's thread CPU and events
  double worstWallCpu = 0.0;
  ThreadEvents worstWallEvents;
  bool restart = false;     // the scene was loaded again at the end of this frame
  bool afterLoad = false;   // the first frame of a freshly loaded scene
  uint64_t built = 0, prepared = 0, revived = 0;  // template instances made in the frame
  uint64_t reloadSteps = 0;  // steps of building the copy of the scene a restart swaps in
  // Scene loading: the restart's load, or building the copy for the next one.
  bool loading() const { return restart || reloadSteps > 0; }
};

std::string Describe(int index, const FrameRecord& r) {
  std::string what = "frame " + std::to_string(index) + ":";
  if (r.restart) what += " restart load,";
  if (r.afterLoad) what += " first frame after a load,";
  what += " " + std::to_string(r.built) + " built, " + std::to_string(r.prepared) + " prepared, " +
          std::to_string(r.revived) + " revived";
  if (r.reloadSteps > 0) what += ", a step of the copy for a restart";
  return what;
}

// Frames whose instruction counts callgrind is to report, from FLIPSTICK_CALLGRIND_FRAMES
// ("12,345"): run under `valgrind --tool=callgrind`, each such frame (its scene load included)
// is dumped on its own, named "frame N".
std::vector<int> CallgrindFrames() {
  std::vector<int> frames;
  const char* list = std::getenv("FLIPSTICK_CALLGRIND_FRAMES");
  for (const char* p = list; p && *p;) {
    char* end = nullptr;
    const long f = std::strtol(p, &end, 10);
    if (end == p) break;
    frames.push_back(static_cast<int>(f));
    p = *end == ',' ? end + 1 : end;
  }
  return frames;
}

void BM_Gameplay(benchmark::State& state, const char* scene, Vec2 swipe) {
  using Clock = std::chrono::steady_clock;
  double seconds = 0.0, worst = 0.0;
  long long frames = 0, allocations = 0, steadyAllocations = 0, steadyFrames = 0, throws = 0, restarts = 0;
  long long loadAllocations = 0, playFrames = 0;
  long long bulletAllocations = 0, steadyBulletAllocations = 0, steadyBulletRequests = 0;
  std::vector<double> frameTimes;  // filled outside the counted allocations
  std::vector<FrameRecord> records(kFramesPerRun);
  const std::vector<int> dumped = CallgrindFrames();
  uint64_t firstChecksum = 0;
  bool runsAlike = true;  // every run of the minute plays the same
  for (auto _ : state) {
    PlayChecksum checksum;
    Random::Seed(1);
    HeadlessGame game(scene);
    if (!game.loaded) {
      state.SkipWithError("the scene did not load");
      return;
    }
    Engine& engine = *game.engine;
    ScriptedPlayer player(engine, swipe);
    int endedFor = 0;
    double runSeconds = 0.0;
    bool afterLoad = true;
    for (int f = 0; f < kFramesPerRun; ++f) {
      FrameRecord& record = records[static_cast<size_t>(f)];
      // The restart comes when play has been over for the wait: asked in this frame, the scene
      // loads at its end, as the restart button's does, and is part of the frame's cost.
      const bool restart = PlayEnded() && ++endedFor >= kFramesBeforeRestart;
      if (restart) {
        engine.LoadScene(scene);  // a swipe never outlasts the wait, so none is cut short
        endedFor = 0;
        ++restarts;
      }
      record.restart = restart;
      record.afterLoad = afterLoad;
      afterLoad = restart;
      player.BeforeFrame();
      const Engine::BuildCounts countsBefore = engine.buildCounts();
      const bool dump = std::find(dumped.begin(), dumped.end(), f) != dumped.end();
#if FLIPSTICK_HAS_CALLGRIND
      if (dump) CALLGRIND_ZERO_STATS;
#endif
      const long long allocationsBefore = g_allocations.load(std::memory_order_relaxed);
      const physics_detail::BulletMemoryCounts bulletBefore = PhysicsSystem::bulletMemory();
      const ThreadEvents eventsStart = ThreadEvents::Now();
      const double cpuStart = ThreadCpuSeconds();
      const Clock::time_point start = Clock::now();
      engine.RunFrame(kFrame);
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      const double cpu = ThreadCpuSeconds() - cpuStart;
      const ThreadEvents events = ThreadEvents::Now() - eventsStart;
      const long long made = g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
      const physics_detail::BulletMemoryCounts bulletAfter = PhysicsSystem::bulletMemory();
      const auto madeByBullet = static_cast<long long>(bulletAfter.fromHeap - bulletBefore.fromHeap);
      const auto askedOfBullet = static_cast<long long>(bulletAfter.requests - bulletBefore.requests);
#if FLIPSTICK_HAS_CALLGRIND
      if (dump) CALLGRIND_DUMP_STATS_AT(("frame " + std::to_string(f)).c_str());
#else
      (void)dump;
#endif
      const Engine::BuildCounts& counts = engine.buildCounts();
      record.built = counts.built - countsBefore.built;
      record.prepared = counts.prepared - countsBefore.prepared;
      record.revived = counts.revived - countsBefore.revived;
      record.reloadSteps = counts.reloadSteps - countsBefore.reloadSteps;
      record.cpu = std::min(record.cpu, cpu);
      record.wall = std::min(record.wall, took);
      if (took > record.worstWall) {
        record.worstWall = took;
        record.worstWallCpu = cpu;
        record.worstWallEvents = events;
      }
      // Scene loading allocates what the scene holds: counted on its own.
      if (record.loading()) {
        loadAllocations += made;
      } else {
        allocations += made;
        bulletAllocations += madeByBullet;
        ++playFrames;
        if (f >= kSteadyFrom) {
          steadyAllocations += made;
          steadyBulletAllocations += madeByBullet;
          steadyBulletRequests += askedOfBullet;
          ++steadyFrames;
        }
      }
      runSeconds += took;
      worst = std::max(worst, took);
      frameTimes.push_back(took);
      checksum.Add(engine.activeScene());
    }
    if (frames == 0) firstChecksum = checksum.value();
    runsAlike = runsAlike && checksum.value() == firstChecksum;
    throws += player.throws();
    seconds += runSeconds;
    frames += kFramesPerRun;
    state.SetIterationTime(runSeconds);
  }
  const double frameCount = static_cast<double>(frames);
  state.counters["us_per_frame"] = seconds / frameCount * 1e6;
  state.counters["worst_frame_us"] = worst * 1e6;
  if (!frameTimes.empty()) {
    const auto p99 = frameTimes.begin() + static_cast<std::ptrdiff_t>(static_cast<double>(frameTimes.size() - 1) * 0.99);
    std::nth_element(frameTimes.begin(), p99, frameTimes.end());
    state.counters["p99_frame_us"] = *p99 * 1e6;
  }
  // Per frame, the least over the runs: the worst of those, what it did, and the restarts'.
  size_t worstIndex = 0;
  double restartCpu = 0.0, worstRestartCpu = 0.0;
  for (size_t f = 0; f < records.size(); ++f) {
    if (records[f].cpu > records[worstIndex].cpu) worstIndex = f;
    if (records[f].restart) {
      restartCpu += records[f].cpu;
      worstRestartCpu = std::max(worstRestartCpu, records[f].cpu);
    }
  }
  state.counters["worst_frame_cpu_us"] = records[worstIndex].cpu * 1e6;
  state.counters["worst_frame_least_us"] = records[worstIndex].wall * 1e6;
  state.SetLabel("worst " + Describe(static_cast<int>(worstIndex), records[worstIndex]));
  if (playFrames > 0) {
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / static_cast<double>(playFrames);
    state.counters["bullet_allocs_per_frame"] = static_cast<double>(bulletAllocations) / static_cast<double>(playFrames);
  }
  if (steadyFrames > 0) {
    state.counters["steady_allocs_per_frame"] = static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames);
    state.counters["steady_bullet_allocs_per_frame"] = static_cast<double>(steadyBulletAllocations) / static_cast<double>(steadyFrames);
    state.counters["steady_bullet_requests_per_frame"] = static_cast<double>(steadyBulletRequests) / static_cast<double>(steadyFrames);
  }
  if (restarts > 0) {
    const double perRun = static_cast<double>(restarts) / static_cast<double>(state.iterations());
    state.counters["restart_frame_cpu_us"] = restartCpu / perRun * 1e6;
    state.counters["allocs_per_restart"] = static_cast<double>(loadAllocations) / static_cast<double>(restarts);
    state.counters["worst_restart_frame_cpu_us"] = worstRestartCpu * 1e6;
  }
  state.counters["restarts_per_run"] = static_cast<double>(restarts) / static_cast<double>(state.iterations());
  // Printed whole: a counter would be rounded to a few digits.
  std::printf("%s play checksum %016llx%s\n", scene, static_cast<unsigned long long>(firstChecksum),
              runsAlike ? "" : " (runs of the minute played differently)");
  state.counters["throws_per_run"] = static_cast<double>(throws) / static_cast<double>(state.iterations());
  if (std::getenv("FLIPSTICK_FRAME_LIST")) {
    // Every frame over a tenth of a millisecond of CPU or a millisecond of wall time in some
    // run, for finding what makes them cost: the least CPU over the runs, and the worst wall
    // time with the CPU time, page faults and context switches of that run's frame.
    for (size_t f = 0; f < records.size(); ++f) {
      const FrameRecord& r = records[f];
      if (r.cpu <= 1e-4 && r.worstWall <= 1e-3) continue;
      const ThreadEvents& e = r.worstWallEvents;
      std::fprintf(stderr, "%s %s: %.0f us CPU; worst wall %.0f us (%.0f us CPU, %ld minor + %ld major faults, %ld waits, %ld preemptions)\n",
                   scene, Describe(static_cast<int>(f), r).c_str(), r.cpu * 1e6, r.worstWall * 1e6, r.worstWallCpu * 1e6,
                   e.minorFaults, e.majorFaults, e.waits, e.preemptions);
    }
  }
}

BENCHMARK_CAPTURE(BM_Gameplay, Racing, "Gameplay1", Vec2(200, 1200))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Flipping, "Gameplay2", Vec2(0, 1800))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Survival, "Gameplay3", Vec2(600, 1200))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Destroy, "Gameplay4", Vec2(300, 900))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace flipstick
