// The thrown object in the shipped racing scene, driven through the real binary: a natural
// swipe throws it a few units, it turns over and sticks on the road, ready for the next throw.
#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

Json Player(AutomationClient& game) {
  const Json reply = game.Send({{"op", "objects"}, {"tag", "Player"}});
  EXPECT_EQ(reply["ok"], true) << reply.dump();
  EXPECT_EQ(reply["objects"].size(), 1u) << reply.dump();
  return reply["objects"][0];
}

Json Field(AutomationClient& game, const std::string& path, const std::string& field) {
  return game.Send({{"op", "get"}, {"path", path}, {"component", "ThrowObject"}, {"field", field}})["value"];
}

TEST(ThrowE2E, ASwipeThrowsTurnsAndSticksOnTheRoad) {
  TempDir data;
  AutomationClient game({"--headless", "--data-dir", data.path().string(), "--seed", "1"});
  for (const auto& [key, type, value] : {std::tuple<const char*, const char*, Json>{"OfflineMode", "string", "EndlessMode"},
                                         {"MainIDSkin", "int", 4}, {"SubIDSkin", "int", 1}})
    ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", key}, {"type", type}, {"value", value}})["ok"], true);
  ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Gameplay1"}})["ok"], true);
  game.Send({{"op", "step"}, {"frames", 90}});

  const Json before = Player(game);
  const std::string path = before["path"];
  EXPECT_EQ(path, "Skin04SpatulaOrange");
  EXPECT_EQ(Field(game, path, "pinned"), true) << "it sticks where it starts";
  ASSERT_EQ(Field(game, path, "readyToThrow"), true);

  // A third of the screen, up and forward.
  game.Send({{"op", "swipe"}, {"from", {420, 700}}, {"to", {660, 1480}}, {"frames", 8}});
  game.Send({{"op", "step"}, {"frames", 20}});
  const Json flying = Player(game);
  EXPECT_GT(flying["position"][1].get<float>(), before["position"][1].get<float>() + 0.5f);
  EXPECT_LT(flying["angular_velocity"][2].get<float>(), -3.0f);

  game.Send({{"op", "step"}, {"frames", 240}});
  const Json after = Player(game);
  const float thrown = after["position"][0].get<float>() - before["position"][0].get<float>();
  EXPECT_GT(thrown, 1.5f);
  EXPECT_LT(thrown, 6.0f);
  EXPECT_EQ(Field(game, path, "pinned"), true);
  EXPECT_EQ(after["velocity"], Json::array({0.0, 0.0, 0.0}));
  EXPECT_EQ(Field(game, path, "readyToThrow"), true);
  EXPECT_NEAR(Field(game, path, "distance").get<float>(), after["position"][0].get<float>(), 1e-3f);
  EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
}  // namespace flipstick::testing
