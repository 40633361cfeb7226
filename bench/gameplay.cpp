// Game logic plus physics of each offline mode, headless, with the shipped content: one minute
// of game time (3600 frames of 1/60 s) of endless play by a scripted player who swipes through
// the engine's input queue whenever the object is ready, and restarts the scene when the play
// ends. Reported per 60 Hz frame: the mean, the 99th percentile and the worst frame, with heap
// allocations per frame over the minute and over its steady state (from 10 s on, once the
// template pools hold what play asked them to prepare); Bullet's own allocations are counted
// apart (`bullet_`). The restarts' scene loads are not in the frame figures; they are timed on
// their own (mean and worst). Each mode also prints a checksum of every body's pose in every
// frame: two builds that print the same checksums play the same minute bit for bit.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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
#include "bullet_allocation_counter.h"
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

void BM_Gameplay(benchmark::State& state, const char* scene, Vec2 swipe) {
  using Clock = std::chrono::steady_clock;
  double seconds = 0.0, worst = 0.0;
  long long frames = 0, allocations = 0, steadyAllocations = 0, steadyFrames = 0, throws = 0, restarts = 0;
  long long bulletAllocations = 0, steadyBulletAllocations = 0;
  CountBulletAllocations();
  double loadSeconds = 0.0, worstLoad = 0.0;
  std::vector<double> frameTimes;  // filled outside the counted allocations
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
    for (int f = 0; f < kFramesPerRun; ++f) {
      if (PlayEnded() && ++endedFor > kFramesBeforeRestart) {
        const Clock::time_point loadStart = Clock::now();
        engine.LoadSceneNow(scene);  // a swipe never outlasts the wait, so none is cut short
        const double load = std::chrono::duration<double>(Clock::now() - loadStart).count();
        loadSeconds += load;
        worstLoad = std::max(worstLoad, load);
        endedFor = 0;
        ++restarts;
      }
      player.BeforeFrame();
      const long long allocationsBefore = g_allocations.load(std::memory_order_relaxed);
      const long long bulletBefore = g_bulletAllocations.load(std::memory_order_relaxed);
      const Clock::time_point start = Clock::now();
      engine.RunFrame(kFrame);
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      const long long made = g_allocations.load(std::memory_order_relaxed) - allocationsBefore;
      const long long madeByBullet = g_bulletAllocations.load(std::memory_order_relaxed) - bulletBefore;
      allocations += made;
      bulletAllocations += madeByBullet;
      if (f >= kSteadyFrom) {
        steadyAllocations += made;
        steadyBulletAllocations += madeByBullet;
        ++steadyFrames;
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
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frameCount;
  state.counters["bullet_allocs_per_frame"] = static_cast<double>(bulletAllocations) / frameCount;
  if (steadyFrames > 0) {
    state.counters["steady_allocs_per_frame"] = static_cast<double>(steadyAllocations) / static_cast<double>(steadyFrames);
    state.counters["steady_bullet_allocs_per_frame"] = static_cast<double>(steadyBulletAllocations) / static_cast<double>(steadyFrames);
  }
  if (restarts > 0) {
    state.counters["restart_load_ms"] = loadSeconds / static_cast<double>(restarts) * 1e3;
    state.counters["worst_restart_load_ms"] = worstLoad * 1e3;
  }
  state.counters["restarts_per_run"] = static_cast<double>(restarts) / static_cast<double>(state.iterations());
  // Printed whole: a counter would be rounded to a few digits.
  std::printf("%s play checksum %016llx%s\n", scene, static_cast<unsigned long long>(firstChecksum),
              runsAlike ? "" : " (runs of the minute played differently)");
  state.counters["throws_per_run"] = static_cast<double>(throws) / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_Gameplay, Racing, "Gameplay1", Vec2(200, 1200))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Flipping, "Gameplay2", Vec2(0, 1800))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Survival, "Gameplay3", Vec2(600, 1200))->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Gameplay, Destroy, "Gameplay4", Vec2(300, 900))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace flipstick
