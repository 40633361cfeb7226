// One physics step of a racing-like world: a player body of six contact parts driving along a
// road of 150 static pieces and props with 10 checkpoint triggers. Reported per step, with
// heap allocations per step.
#include <atomic>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "platform/clock/clock.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"

#include "allocation_counter.h"

namespace flipstick {
namespace {

constexpr int kRoadPieces = 100;
constexpr float kPieceLength = 4.0f;
constexpr int kProps = 50;
constexpr int kTriggers = 10;

Object& Box(Engine& engine, const char* name, const Vec3& position, const Vec3& size, Transform* parent = nullptr) {
  Object& o = engine.CreateObject(name, parent);
  o.transform().set_localPosition(position);
  o.AddComponent<BoxCollider>()->set_size(size);
  return o;
}

struct RacingWorld {
  std::unique_ptr<Engine> engine = std::make_unique<Engine>(
      EngineConfig{std::filesystem::temp_directory_path(), Vec2(1080, 2340), nullptr});
  PhysicsSystem& physics = InstallPhysics(*engine);
  RigidBody* player = nullptr;

  RacingWorld() {
    Engine& e = *engine;
    for (int i = 0; i < kRoadPieces; ++i)
      Box(e, "Road", {kPieceLength * static_cast<float>(i), -0.25f, 0.0f}, {kPieceLength, 0.5f, 6.0f});
    for (int i = 0; i < kProps; ++i) {
      const float x = 8.0f * static_cast<float>(i);
      const float side = i % 2 ? 4.5f : -4.5f;
      if (i % 3 == 0) {
        Box(e, "Crate", {x, 0.5f, side}, Vec3(1.0f));
      } else {
        Object& tree = e.CreateObject("Tree");
        tree.transform().set_position({x, 1.0f, side});
        MeshShape trunk;
        trunk.kind = i % 3 == 1 ? MeshKind::Cylinder : MeshKind::Cone;
        trunk.radius = 0.4f;
        trunk.height = 2.0f;
        trunk.segments = 12;
        tree.AddComponent<MeshCollider>()->set_mesh(trunk);
      }
    }
    for (int i = 0; i < kTriggers; ++i)
      Box(e, "Checkpoint", {40.0f * static_cast<float>(i) + 20.0f, 1.5f, 0.0f}, {0.5f, 3.0f, 6.0f})
          .GetComponent<BoxCollider>()->set_isTrigger(true);

    // The player: a root box and six contact parts, each a trigger and a solid box.
    Object& root = Box(e, "Player", {4.0f, 0.45f, 0.0f}, {1.2f, 0.4f, 0.6f});
    player = root.AddComponent<RigidBody>();
    player->set_constraints({Constraints::kFreezeRotationX | Constraints::kFreezeRotationY | Constraints::kFreezePositionZ});
    for (int i = 0; i < 6; ++i) {
      const Vec3 at{-0.5f + 0.2f * static_cast<float>(i), (i % 2 ? 0.25f : -0.25f), 0.0f};
      Object& part = Box(e, "ContactPiece", at, {0.3f, 0.2f, 0.5f}, &root.transform());
      part.GetComponent<BoxCollider>()->set_isTrigger(true);
      part.AddComponent<BoxCollider>()->set_size({0.2f, 0.1f, 0.4f});
    }
    player->set_velocity({10.0f, 0.0f, 0.0f});
  }

  void Step() {
    // Keeps it driving on the road.
    if (player->position().x > kPieceLength * (kRoadPieces - 5)) player->set_position({4.0f, 0.45f, 0.0f});
    player->set_velocity({10.0f, player->velocity().y, 0.0f});
    physics.PhysicsStep(Clock::kPhysicsStep);
  }
};

void Report(benchmark::State& state, long long allocationsBefore, long long steps) {
  state.counters["us_per_step"] =
      benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_step"] =
      static_cast<double>(g_allocations.load() - allocationsBefore) / static_cast<double>(steps ? steps : 1);
}

// The player's states in play: sliding along the road in contact (the most work), thrown and
// flipping over it, and landed and pinned (kinematic) where it stuck.
enum class Player { Sliding, Flying, Pinned };

void BM_RacingWorldStep(benchmark::State& state) {
  const auto mode = static_cast<Player>(state.range(0));
  RacingWorld world;
  RigidBody& player = *world.player;
  auto step = [&] {
    if (mode == Player::Sliding) {
      world.Step();
      return;
    }
    if (mode == Player::Flying) {
      // Over the road, turning end over end, thrown again each time it nears the ground.
      if (player.position().y < 1.5f || player.position().x > kPieceLength * (kRoadPieces - 5)) {
        if (player.position().x > kPieceLength * (kRoadPieces - 5)) player.set_position({4.0f, 3.0f, 0.0f});
        else player.set_position({player.position().x, 3.0f, 0.0f});
        player.set_velocity({10.0f, 6.0f, 0.0f});
      }
      player.AddTorque({0.0f, 0.0f, -1000000.0f});
    }
    world.physics.PhysicsStep(Clock::kPhysicsStep);
  };
  if (mode == Player::Pinned) {
    player.set_velocity(Vec3(0.0f));
    player.set_useGravity(false);
    player.set_isKinematic(true);
  }
  if (mode == Player::Flying) player.set_position({4.0f, 3.0f, 0.0f});
  for (int i = 0; i < 100; ++i) step();  // built, landed or thrown, pairs found
  const long long before = g_allocations.load();
  long long steps = 0;
  for (auto _ : state) {
    step();
    ++steps;
  }
  Report(state, before, steps);
}
BENCHMARK(BM_RacingWorldStep)
    ->ArgName("player")
    ->Arg(static_cast<int>(Player::Sliding))
    ->Arg(static_cast<int>(Player::Flying))
    ->Arg(static_cast<int>(Player::Pinned));

}  // namespace
}  // namespace flipstick
