// The plain rules of the thrown object: the swipe-to-force table and the flip counter.
#include <gtest/gtest.h>

#include "throw/throw_rules.h"

namespace flipstick {
namespace {

// The scale of the phone the game is tuned on: 1080 x 2340 over the 204 x 409 reference.
const float kPhone = SwipeScale({1080, 2340}, 204, 409);

TEST(ThrowRules, SwipeScaleMultipliesThePixelsAsWholeNumbers) {
  EXPECT_NEAR(kPhone, 2527200.0f / 83436.0f, 1e-4f);  // about 30.29
  // Fractional sizes are cut before the product.
  EXPECT_FLOAT_EQ(SwipeScale({204.9f, 409.9f}, 204, 409), 1.0f);
}

TEST(ThrowRules, ForceTableByMode) {
  const float k = kPhone;
  struct Case {
    const char* what;
    GameMode mode;
    float dx, dy;  // projected swipe
    float forceX, forceY;
  };
  const Case cases[] = {
      // Racing: forward and up only; full force at 5000 k and 8000 k.
      {"racing left", GameMode::Racing, -3000 * k, 4000 * k, 0, 10000},
      {"racing down", GameMode::Racing, 2500 * k, -100 * k, 5000, 0},
      {"racing saturates x", GameMode::Racing, 5000 * k, 0, 10000, 0},
      {"racing beyond", GameMode::Racing, 9000 * k, 16000 * k, 10000, 20000},
      // Flipping: mirrored sideways force, 4000 k and 10000 k.
      {"flipping right", GameMode::Flipping, 1000 * k, 5000 * k, 2500, 10000},
      {"flipping left", GameMode::Flipping, -1000 * k, 5000 * k, -2500, 10000},
      {"flipping no dx", GameMode::Flipping, 0, 10000 * k, 0, 20000},
      // Survival: mirrored, 10000 k and 7000 k.
      {"survival left", GameMode::Survival, -5000 * k, 3500 * k, -5000, 10000},
      {"survival far left", GameMode::Survival, -20000 * k, 0, -10000, 0},
      // Destroy: always forward with at least 4000; caps 35000 and 50000.
      {"destroy tap", GameMode::Destroy, 0, 0, 4000, 0},
      {"destroy backwards", GameMode::Destroy, -800 * k, -50 * k, 4000, 0},
      {"destroy half", GameMode::Destroy, 2000 * k, 3500 * k, 19500, 25000},
      {"destroy full", GameMode::Destroy, 4000 * k, 7000 * k, 35000, 50000},
  };
  for (const Case& c : cases) {
    const Vec2 f = ThrowForce(c.mode, c.dx, c.dy, ForceCapsOf(c.mode), k);
    EXPECT_NEAR(f.x, c.forceX, 0.5f) << c.what;
    EXPECT_NEAR(f.y, c.forceY, 0.5f) << c.what;
  }
  EXPECT_EQ(ForceCapsOf(GameMode::Racing).x, 10000);
  EXPECT_EQ(ForceCapsOf(GameMode::Destroy).y, 50000);
}

TEST(ThrowRules, FlipCounterAddsTheUnwrappedJump) {
  float count = 0, start = 10;
  // 10 -> 3 adds 7; 3 -> 356 adds 353: 360 reached, the first flip, the excess dropped.
  EXPECT_FALSE(AccumulateFlip(count, start, 3));
  EXPECT_FLOAT_EQ(count, 7);
  EXPECT_TRUE(AccumulateFlip(count, start, 356));
  EXPECT_FLOAT_EQ(count, 0);
  EXPECT_FLOAT_EQ(start, 356);

  // A steady backward spin of 6 degrees a frame counts one flip per passage through 0.
  count = 0;
  start = 0;
  int flips = 0, passages = 0;
  float z = 0;
  for (int frame = 0; frame < 600; ++frame) {
    const float next = z - 6 < 0 ? z - 6 + 360 : z - 6;
    if (next > z) ++passages;
    z = next;
    flips += AccumulateFlip(count, start, z);
  }
  EXPECT_EQ(passages, 10);
  EXPECT_EQ(flips, passages);

  // Rocking across 0 adds nearly a whole turn each time.
  count = 0;
  start = 1;
  EXPECT_FALSE(AccumulateFlip(count, start, 359));
  EXPECT_FLOAT_EQ(count, 358);
  EXPECT_TRUE(AccumulateFlip(count, start, 1));
}

}  // namespace
}  // namespace flipstick
