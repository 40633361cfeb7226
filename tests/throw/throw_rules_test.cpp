// The plain rules of the thrown object: the mode of each scene, the swipe-to-force table, the
// flip counter and the coins of a finished match.
#include <gtest/gtest.h>

#include "throw/throw_rules.h"

namespace flipstick {
namespace {

// The scale of the phone the game is tuned on: 1080 x 2340 over the 204 x 409 reference.
const float kPhone = SwipeScale({1080, 2340}, 204, 409);

TEST(ThrowRules, ScenesNameTheirModeOfflineAndOnline) {
  EXPECT_EQ(GameplayOfScene("Gameplay1"), Gameplay::Gameplay1);
  EXPECT_EQ(GameplayOfScene("Gameplay2Multiplayer"), Gameplay::Gameplay2);
  EXPECT_EQ(GameplayOfScene("Gameplay3"), Gameplay::Gameplay3);
  EXPECT_EQ(GameplayOfScene("Gameplay4Multiplayer"), Gameplay::Gameplay4);
  for (const char* other : {"Menu", "Gameplay5", "Gameplay1Multi", "Gameplay11", "xGameplay1", ""})
    EXPECT_FALSE(GameplayOfScene(other)) << other;
  EXPECT_TRUE(IsOnlineScene("Gameplay4Multiplayer"));
  EXPECT_FALSE(IsOnlineScene("Gameplay4"));
  EXPECT_FALSE(IsOnlineScene("MenuMultiplayer"));
}

TEST(ThrowRules, SwipeScaleMultipliesThePixelsAsWholeNumbers) {
  EXPECT_NEAR(kPhone, 2527200.0f / 83436.0f, 1e-4f);  // about 30.29
  // Fractional sizes are cut before the product.
  EXPECT_FLOAT_EQ(SwipeScale({204.9f, 409.9f}, 204, 409), 1.0f);
}

TEST(ThrowRules, ForceTableByMode) {
  const float k = kPhone;
  struct Case {
    const char* what;
    Gameplay mode;
    float dx, dy;  // projected swipe
    float forceX, forceY;
  };
  const Case cases[] = {
      // Racing: forward and up only; full force at 5000 k and 8000 k.
      {"racing left", Gameplay::Gameplay1, -3000 * k, 4000 * k, 0, 10000},
      {"racing down", Gameplay::Gameplay1, 2500 * k, -100 * k, 5000, 0},
      {"racing saturates x", Gameplay::Gameplay1, 5000 * k, 0, 10000, 0},
      {"racing beyond", Gameplay::Gameplay1, 9000 * k, 16000 * k, 10000, 20000},
      // Flipping: mirrored sideways force, 4000 k and 10000 k.
      {"flipping right", Gameplay::Gameplay2, 1000 * k, 5000 * k, 2500, 10000},
      {"flipping left", Gameplay::Gameplay2, -1000 * k, 5000 * k, -2500, 10000},
      {"flipping no dx", Gameplay::Gameplay2, 0, 10000 * k, 0, 20000},
      // Survival: mirrored, 10000 k and 7000 k.
      {"survival left", Gameplay::Gameplay3, -5000 * k, 3500 * k, -5000, 10000},
      {"survival far left", Gameplay::Gameplay3, -20000 * k, 0, -10000, 0},
      // Destroy: always forward with at least 4000; caps 35000 and 50000.
      {"destroy tap", Gameplay::Gameplay4, 0, 0, 4000, 0},
      {"destroy backwards", Gameplay::Gameplay4, -800 * k, -50 * k, 4000, 0},
      {"destroy half", Gameplay::Gameplay4, 2000 * k, 3500 * k, 19500, 25000},
      {"destroy full", Gameplay::Gameplay4, 4000 * k, 7000 * k, 35000, 50000},
  };
  for (const Case& c : cases) {
    const Vec2 f = ThrowForce(c.mode, c.dx, c.dy, ForceCapsOf(c.mode), k);
    EXPECT_NEAR(f.x, c.forceX, 0.5f) << c.what;
    EXPECT_NEAR(f.y, c.forceY, 0.5f) << c.what;
  }
  EXPECT_EQ(ForceCapsOf(Gameplay::Gameplay1).x, 10000);
  EXPECT_EQ(ForceCapsOf(Gameplay::Gameplay4).y, 50000);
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

TEST(ThrowRules, CoinsOfAMatch) {
  EXPECT_EQ(RacingCoins(39.9f), 1);
  EXPECT_EQ(RacingCoins(40.0f), 2);
  EXPECT_EQ(RacingCoins(-25.0f), 0);  // knocked back behind the start: nothing, not a debt
  EXPECT_EQ(FlippingCoins(7), 3);
  EXPECT_EQ(SurvivalCoins(59.9f), 9);
  EXPECT_EQ(DestroyCoins(8), 2);
  EXPECT_EQ(RacingCoins(1e30f), 2147483647);
}

}  // namespace
}  // namespace flipstick
