// Bullet's memory in play: what pieces of play take as they come and go goes back to be reused,
// so a scene whose pieces keep coming and going stops taking memory from the heap once it has
// been through its busiest moment.
#include <gtest/gtest.h>

#include "platform/physics/collider.h"
#include "platform/physics/physics_probe.h"
#include "platform/physics/physics_system.h"

namespace flipstick::testing {
namespace {

class BulletMemoryTest : public PhysicsTest {};

TEST_F(BulletMemoryTest, PiecesThatComeAndGoTakeNothingMoreFromTheHeapAfterTheirFirstRound) {
  MakeFloor();
  // A stack that keeps its contacts, and props that enter the world, touch it and leave it.
  for (int i = 0; i < 3; ++i) MakeBody("Resting" + std::to_string(i), {0.0f, 0.5f + static_cast<float>(i), 0.0f});
  std::vector<Object*> props;
  for (int i = 0; i < 4; ++i) props.push_back(&MakeBox("Prop" + std::to_string(i), {1.0f + static_cast<float>(i), 0.5f, 0.0f}));
  std::vector<RigidBody*> bodies;
  for (int i = 0; i < 3; ++i) bodies.push_back(&MakeBody("Dropped" + std::to_string(i), {-3.0f - static_cast<float>(i), 2.0f, 0.0f}));
  auto round = [&] {
    for (int step = 0; step < 40; ++step) {
      const bool in = step < 20;
      for (Object* p : props) p->GetComponent<BoxCollider>()->set_enabled(in);
      for (RigidBody* b : bodies) {
        b->set_enabled(in);
        if (step == 0) {
          b->transform().set_position({b->transform().position().x, 2.0f, 0.0f});
          b->set_velocity(Vec3(0.0f));
        }
      }
      Steps(1);
    }
  };
  round();
  round();
  const physics_detail::BulletMemoryCounts before = PhysicsSystem::bulletMemory();
  for (int i = 0; i < 5; ++i) round();
  const physics_detail::BulletMemoryCounts after = PhysicsSystem::bulletMemory();
  EXPECT_GT(after.requests - before.requests, 50u) << "the rounds asked Bullet for memory";
  EXPECT_EQ(after.fromHeap, before.fromHeap) << "the heap served what recycled blocks could have";
}

}  // namespace
}  // namespace flipstick::testing
