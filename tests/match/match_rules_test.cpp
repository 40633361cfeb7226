// The plain rules of a match: level targets and progress, coins, records and unlocks, and the
// mode every shipped gameplay scene declares.
#include <fstream>

#include <gtest/gtest.h>

#include "core/preference_keys.h"
#include "match/match_rules.h"
#include "platform/content/field_codec.h"
#include "platform/preferences/preferences.h"
#include "support/engine_fixture.h"
#include "throw/match_link.h"

namespace flipstick::testing {
namespace {

TEST(MatchRules, CoinsOfAPlay) {
  EXPECT_EQ(RacingCoins(39.9f), 1);
  EXPECT_EQ(RacingCoins(40.0f), 2);
  EXPECT_EQ(RacingCoins(-25.0f), 0);  // knocked back behind the start: nothing, not a debt
  EXPECT_EQ(FlippingCoins(7), 3);
  EXPECT_EQ(SurvivalCoins(59.9f), 9);
  EXPECT_EQ(DestroyCoins(8), 2);
  EXPECT_EQ(RacingCoins(1e30f), 2147483647);
}

TEST(MatchRules, LevelTargetsAndProgress) {
  EXPECT_EQ(LevelTarget(GameMode::Racing, 0), 20.0f);
  EXPECT_EQ(LevelTarget(GameMode::Racing, 3), 35.0f);
  EXPECT_EQ(LevelTarget(GameMode::Flipping, 0), 2.0f);
  EXPECT_EQ(LevelTarget(GameMode::Destroy, 4), 9.0f);
  PlayResult sofar;
  sofar.distance = 9;
  // Road 20: the bar is full at 18, short of the offline goal at 22.
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Racing, sofar, 20), 0.5f);
  sofar.distance = 18;
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Racing, sofar, 20), 1.0f);
  sofar.distance = 100;
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Racing, sofar, 20), 1.0f);
  sofar.flips = 1;
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Flipping, sofar, 2), 0.5f);
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Flipping, sofar, 0), 1.0f);
  sofar.score = 0;
  EXPECT_FLOAT_EQ(LevelProgress(GameMode::Destroy, sofar, 0), 0.0f);  // 0 / 0: empty, not NaN
}

// Every shipped gameplay scene plays the mode its (external) name stands for.
TEST(MatchRules, ShippedGameplayScenesDeclareTheModeOfTheirName) {
  for (const char* scene : {"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4"}) {
    SCOPED_TRACE(scene);
    std::ifstream in(ShippedContentDir() / "scenes" / (std::string(scene) + ".json"));
    const Json json = Json::parse(in, nullptr, true, true);
    const Json* manager = nullptr;
    for (const Json& object : json.at("objects"))
      if (object.contains("components"))
        for (const Json& component : object.at("components"))
          if (component.value("type", "") == "MatchManager") manager = &component;
    ASSERT_NE(manager, nullptr);
    const MatchMode expected = ModeOfScene(scene);
    EXPECT_EQ(manager->value("mode", ""), EnumNames<GameMode>::values[static_cast<size_t>(expected.game)].second);
    EXPECT_EQ(manager->value("online", false), expected.online);
  }
}

}  // namespace
}  // namespace flipstick::testing
