// The thrown object in the shipped scenes, driven through the real binary: a natural swipe
// throws it a few units, it turns over and sticks on the road, ready for the next throw; every
// skin family comes to stick by the part it is made to stick by; and the camera keeps a strong
// throw's landing area in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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


// Where each contact part of the object points, as degrees from straight down, with the most
// it may be off to stick.
struct PartPose {
  float tilt, maxTilt;
};
std::vector<PartPose> PartPoses(AutomationClient& game, const Json& object) {
  std::vector<PartPose> poses;
  const float turn = object["euler"][2].get<float>() * 3.14159265f / 180.0f;
  const Json parts = game.Send({{"op", "objects"}, {"component", "ContactPart"}})["objects"];
  for (const Json& part : parts) {
    const auto get = [&](const char* field) {
      return game.Send({{"op", "get"}, {"path", part["path"]}, {"component", "ContactPart"}, {"field", field}})["value"];
    };
    const Json at = get("firstLocalPosition");
    const float x = at[0].get<float>(), y = at[1].get<float>();
    // Turned about z with the object; straight down is (0, -1).
    const float wx = x * std::cos(turn) - y * std::sin(turn), wy = x * std::sin(turn) + y * std::cos(turn);
    const float tilt = std::acos(std::clamp(-wy / std::hypot(wx, wy), -1.0f, 1.0f)) * 180.0f / 3.14159265f;
    poses.push_back({tilt, get("maxTilt").get<float>()});
  }
  return poses;
}

// Thrown straight up on the flipping stage from its start pose, with swipes of rising strength,
// every family lands on the part it sticks by for some strength, and every other landing leaves
// it lying on its side: never stuck tilted or balanced on a wrong end.
TEST(ThrowE2E, EveryFamilyComesToStickByItsStickingPart) {
  for (int family = 0; family < 15; ++family) {
    SCOPED_TRACE("family " + std::to_string(family));
    TempDir data;
    AutomationClient game({"--headless", "--data-dir", data.path().string(), "--seed", "1"});
    for (const auto& [key, type, value] : {std::tuple<const char*, const char*, Json>{"OfflineMode", "string", "EndlessMode"},
                                           {"MainIDSkin", "int", family}})
      ASSERT_EQ(game.Send({{"op", "set_pref"}, {"key", key}, {"type", type}, {"value", value}})["ok"], true);
    bool onItsPart = false;
    for (int dy = 500; dy <= 2200 && !onItsPart; dy += 100) {
      ASSERT_EQ(game.Send({{"op", "load"}, {"scene", "Gameplay2"}})["ok"], true);
      game.Send({{"op", "step"}, {"frames", 60}});
      const std::string path = Player(game)["path"];
      for (int f = 0; f < 300 && Field(game, path, "readyToThrow") != true; f += 5) game.Send({{"op", "step"}, {"frames", 5}});
      game.Send({{"op", "swipe"}, {"from", {540, 300}}, {"to", {540, 300 + dy}}, {"frames", 8}});
      game.Send({{"op", "step"}, {"frames", 20}});
      for (int f = 0; f < 600 && Field(game, path, "pinned") != true && Field(game, path, "state") != "Ended"; f += 2)
        game.Send({{"op", "step"}, {"frames", 2}});
      if (Field(game, path, "state") == "Ended") continue;  // bounced off the stage
      ASSERT_EQ(Field(game, path, "pinned"), true) << "swipe " << dy;
      bool onAPart = false;
      for (const PartPose& part : PartPoses(game, Player(game))) {
        EXPECT_LT(part.maxTilt, 90.0f) << "a part that sticks in any pose";
        onAPart = onAPart || part.tilt <= part.maxTilt + 1.0f;
      }
      // Stuck on a part pointing down, or lying on its side: never tilted on a wrong end.
      const float turn = Player(game)["euler"][2].get<float>() * 3.14159265f / 180.0f;
      const bool lying = std::fabs(std::cos(turn)) < 0.5f;
      EXPECT_TRUE(onAPart || lying) << "swipe " << dy << ": stuck at " << Player(game)["euler"][2];
      onItsPart = onItsPart || onAPart;
    }
    EXPECT_TRUE(onItsPart);
    EXPECT_EQ(game.Quit(), 0);
  }
}

// A strong racing throw climbs far above the road: the camera keeps the object inside the screen
// the whole way, and the spot where it ends up (bounce included) from a quarter of a second in,
// once the camera has turned to look ahead (replayed: the same seed throws the same).
TEST(ThrowE2E, AStrongThrowKeepsItsLandingAreaInView) {
  const auto play = [](const Json& landing, Json* landed) {
    TempDir data;
    AutomationClient game({"--headless", "--data-dir", data.path().string(), "--seed", "3", "--screen", "1080x2340"});
    game.Send({{"op", "set_pref"}, {"key", "OfflineMode"}, {"type", "string"}, {"value", "EndlessMode"}});
    game.Send({{"op", "load"}, {"scene", "Gameplay1"}});
    game.Send({{"op", "step"}, {"frames", 90}});
    const std::string path = Player(game)["path"];
    game.Send({{"op", "swipe"}, {"from", {540, 200}}, {"to", {740, 1900}}, {"frames", 8}});
    float highest = 0;
    for (int f = 0; f < 600; f += 5) {
      game.Send({{"op", "step"}, {"frames", 5}});
      const Json object = Player(game);
      highest = std::max(highest, object["position"][1].get<float>());
      Json points = Json::array({object["position"]});
      if (!landing.is_null() && f >= 15) points.push_back(landing);
      const Json projected = game.Send({{"op", "project"}, {"points", points}});
      for (const Json& p : projected["points"]) {
        EXPECT_GT(p[0].get<float>(), 0.0f) << "frame " << f;
        EXPECT_LT(p[0].get<float>(), 1080.0f) << "frame " << f;
        EXPECT_GT(p[1].get<float>(), 0.0f) << "frame " << f;
        EXPECT_LT(p[1].get<float>(), 2340.0f) << "frame " << f;
      }
      if (f > 30 && Field(game, path, "pinned") == true) break;
    }
    EXPECT_GT(highest, 8.0f) << "a strong throw";
    if (landed) *landed = Player(game)["position"];
    EXPECT_EQ(game.Quit(), 0);
  };
  Json landed;
  play(Json(), &landed);
  ASSERT_FALSE(landed.is_null());
  play(landed, nullptr);
}

}  // namespace
}  // namespace flipstick::testing
