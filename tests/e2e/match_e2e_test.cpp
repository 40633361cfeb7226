// The four offline gameplay scenes played through the automation driver by a scripted player:
// it reads the thrown object through `objects` / `get` and throws with `swipe`, as a QA bot does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

class Player {
 public:
  explicit Player(const TempDir& data, int seed = 1)
      : game_({"--headless", "--data-dir", data.path().string(), "--seed", std::to_string(seed)}) {}
  ~Player() { game_.Quit(); }

  void Pref(const std::string& key, const Json& value) {
    const char* type = value.is_string() ? "string" : value.is_number_integer() ? "int" : "float";
    ASSERT_EQ(game_.Send({{"op", "set_pref"}, {"key", key}, {"type", type}, {"value", value}})["ok"], true);
  }
  void Load(const std::string& scene) {
    const Json r = game_.Send({{"op", "load"}, {"scene", scene}});
    ASSERT_EQ(r["ok"], true) << r.dump();
  }
  std::string Step(int frames) { return game_.Send({{"op", "step"}, {"frames", frames}})["scene"]; }
  // The thrown object: there is one at a time in these scenes.
  Json Object() {
    const Json r = game_.Send({{"op", "objects"}, {"tag", "Player"}});
    return r["objects"].empty() ? Json() : r["objects"][0];
  }
  float X() { return Object()["position"][0].get<float>(); }
  Json Throw(const std::string& field) {
    return game_.Send({{"op", "get"}, {"path", Object()["path"]}, {"component", "ThrowObject"}, {"field", field}})["value"];
  }
  Json Manager(const std::string& field) {
    return game_.Send({{"op", "get"}, {"path", "GameManager"}, {"component", "MatchManager"}, {"field", field}})["value"];
  }
  Json Hud(const std::string& field) {
    return game_.Send({{"op", "get"}, {"path", "GameManager"}, {"component", "MatchHud"}, {"field", field}})["value"];
  }
  // A swipe from the lower middle of the screen by (dx, dy) pixels.
  void Swipe(float dx, float dy) {
    game_.Send({{"op", "swipe"}, {"from", {540, 300}}, {"to", {540 + dx, 300 + dy}}, {"frames", 8}});
  }
  // Steps until the object is pinned where it landed or its play is over. It looks every other
  // frame, so the moment of the landing is known to within a frame or two (a bounced object
  // may stick any frame, not only as it first touches).
  bool WaitForLanding(int maxFrames = 600) {
    for (int f = 0; f < maxFrames; f += 2) {
      Step(2);
      if (Throw("pinned") == true || Throw("state") == "Ended") return true;
    }
    return false;
  }
  // Steps until `done()` holds, looking every 10 frames.
  template <class Done> bool StepUntil(Done done, int maxFrames = 600) {
    for (int f = 0; f < maxFrames; f += 10) {
      Step(10);
      if (done()) return true;
    }
    return false;
  }
  bool WaitForReady(int maxFrames = 300) {
    for (int f = 0; f < maxFrames; f += 5) {
      if (Throw("readyToThrow") == true) return true;
      Step(5);
    }
    return false;
  }
  // Text of every widget shown, by path.
  std::map<std::string, std::string> Shown() {
    std::map<std::string, std::string> out;
    const Json ui = game_.Send(Json{{"op", "ui"}});
    for (const auto& w : ui["widgets"])
      out[w["path"].get<std::string>()] = w.contains("text") && w["text"].is_string() ? w["text"].get<std::string>() : "";
    return out;
  }
  Json Prefs() { return game_.Send({{"op", "prefs"}})["prefs"]; }
  Json Objects(const std::string& tag) { return game_.Send({{"op", "objects"}, {"tag", tag}})["objects"]; }
  Json Get(const std::string& path, const std::string& component, const std::string& field) {
    return game_.Send({{"op", "get"}, {"path", path}, {"component", component}, {"field", field}})["value"];
  }
  void SwipeBy(float dx, float dy, int frames) {
    game_.Send({{"op", "swipe"}, {"from", {300, 300}}, {"to", {300 + dx, 300 + dy}}, {"frames", frames}});
  }
  Json StartPose(const std::string& field) {
    return game_.Send({{"op", "get"}, {"path", Object()["path"]}, {"component", "StartPoses"}, {"field", field}})["value"];
  }
  // The opacity of the image at `path`, 0 when it is not shown.
  float Alpha(const std::string& path) {
    const Json ui = game_.Send(Json{{"op", "ui"}});
    for (const auto& w : ui["widgets"])
      if (w["path"] == path && w["kind"] == "image") return w["alpha"].get<float>();
    return 0.0f;
  }
  size_t Tagged(const std::string& tag) { return game_.Send({{"op", "objects"}, {"tag", tag}})["objects"].size(); }
  size_t SoundManagers() { return game_.Send({{"op", "objects"}, {"component", "SoundManager"}})["objects"].size(); }
  void Key() { game_.Send({{"op", "key"}, {"key", "back"}}); }
  double TimeScale() { return game_.Send({{"op", "scene"}})["time_scale"].get<double>(); }
  Json Click(const std::string& path) { return game_.Send({{"op", "click"}, {"path", path}}); }
  // A finger's tap on the middle of the widget at `path`: pressed in one frame, lifted in the next.
  void Tap(const std::string& path) {
    const Json ui = game_.Send(Json{{"op", "ui"}});
    for (const auto& w : ui["widgets"]) {
      if (w["path"] != path) continue;
      const Json& r = w["rect"];
      const float x = r[0].get<float>() + r[2].get<float>() / 2, y = r[1].get<float>() + r[3].get<float>() / 2;
      game_.Send({{"op", "pointer"}, {"phase", "down"}, {"x", x}, {"y", y}});
      Step(1);
      game_.Send({{"op", "pointer"}, {"phase", "up"}, {"x", x}, {"y", y}});
      Step(1);
      return;
    }
    ADD_FAILURE() << path << " is not shown";
  }

 private:
  AutomationClient game_;
};

constexpr const char* kLevelPanel = "Canvas/EndGameLevelMode/Card/";
constexpr const char* kEndPanel = "Canvas/EndGamePanel/Card/";

// The labels as a player reads them: whole metres, and minutes:seconds of whole seconds.
std::string Metres(float distance) { return std::to_string(static_cast<int>(distance)) + "M"; }
std::string MinutesSeconds(float seconds) {
  const int s = static_cast<int>(seconds);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", s / 60, s % 60);
  return text;
}

TEST(MatchE2E, AThrowLandsAndSticksAndTheNextWaitsUntilTheObjectIsAtRest) {
  struct Case {
    const char* scene;
    float dx, dy;
  };
  for (const Case& c : {Case{"Gameplay1", 150, 800}, Case{"Gameplay2", 0, 1400}}) {
    SCOPED_TRACE(c.scene);
    TempDir data;
    Player p(data);
    p.Pref("OfflineMode", "EndlessMode");
    p.Load(c.scene);
    p.Step(60);
    ASSERT_TRUE(p.WaitForReady());
    const Json before = p.Object()["position"];
    p.Swipe(c.dx, c.dy);
    ASSERT_TRUE(p.WaitForLanding());
    EXPECT_EQ(p.Throw("pinned"), true);
    EXPECT_EQ(p.Throw("state"), "Playing");
    EXPECT_NE(p.Object()["position"], before);
    const Json landed = p.Object()["position"];
    EXPECT_EQ(p.Object()["velocity"], Json::array({0.0, 0.0, 0.0}));
    // A swipe made at once after the landing comes before the object has been still for 0.2 s.
    EXPECT_EQ(p.Throw("readyToThrow"), false);
    p.Swipe(c.dx, c.dy);
    p.Step(60);
    EXPECT_EQ(p.Object()["position"], landed);
    // Once at rest long enough, the same swipe throws.
    ASSERT_TRUE(p.WaitForReady());
    p.Swipe(c.dx, c.dy);
    p.Step(10);
    EXPECT_NE(p.Object()["position"], landed);
  }
}

TEST(MatchE2E, SurvivalObjectHangsAtTheSpawnPointThenLandsAndSticks) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Load("Gameplay3");  // straight into survival, no menu needed
  p.Step(30);
  EXPECT_NEAR(p.Object()["position"][1].get<float>(), 3.0f, 1e-3f);  // held at the spawn point
  ASSERT_TRUE(p.WaitForLanding());                                     // falls after the hold
  EXPECT_EQ(p.Throw("pinned"), true);
  p.Swipe(200, 900);  // survival objects are always ready; this one comes down on the next ledge point first
  p.Step(5);
  EXPECT_EQ(p.Throw("pinned"), false);
  ASSERT_TRUE(p.WaitForLanding());
  EXPECT_EQ(p.Throw("pinned"), true);
  EXPECT_EQ(p.Throw("deaths"), 0);
  const auto shown = p.Shown();
  EXPECT_TRUE(shown.count("Canvas/HUD/Hearts/Heart1") && shown.count("Canvas/HUD/Hearts/Heart3"));
  EXPECT_NE(shown.at("Canvas/HUD/EndlessModeUI/Value"), "00:00");
}

TEST(MatchE2E, SurvivalEndsWithTheThirdLostLifeAndPaysForTheTimeSurvived) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Pref("BestTime", 5.0);
  p.Pref("Coin", 10);
  p.Load("Gameplay3");
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Best"], "00:05");
  const std::string heart = "Canvas/HUD/Hearts/Heart";
  for (int lost = 1; lost <= 3; ++lost) {
    SCOPED_TRACE(lost);
    // It hangs at the spawn point, falls onto the low ledge and sticks; then it is thrown
    // sideways, off the ledges and into the lava.
    for (int tries = 0; p.Throw("deaths") != lost; ++tries) {
      ASSERT_LT(tries, 4);
      ASSERT_TRUE(p.WaitForLanding());
      EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Value"], MinutesSeconds(p.Throw("survivalSeconds").get<float>()));
      p.Swipe(tries % 2 ? -1500 : 1500, 0);
      ASSERT_TRUE(p.StepUntil([&] { return p.Throw("deaths") == lost || p.Throw("pinned") == true; }));
    }
    const auto shown = p.Shown();
    for (int h = 1; h <= 3; ++h) EXPECT_EQ(shown.count(heart + std::to_string(h)), h > lost ? 1u : 0u) << "heart " << h;
    if (lost < 3) {
      // Lives left: back at the spawn point in the start pose, held, the loss flashed, and
      // nothing paid or shown yet.
      EXPECT_EQ(p.Throw("state"), "Playing");
      EXPECT_NEAR(p.Object()["position"][1].get<float>(), 3.0f, 1e-3f);
      EXPECT_EQ(p.Object()["euler"], p.StartPose("survivalRotation")) << "it came back in the turn it died in";
      EXPECT_GT(p.Alpha("Canvas/LifeLostFlash"), 0.0f);
      EXPECT_FALSE(shown.count(std::string(kEndPanel) + "Score"));
      EXPECT_EQ(p.Prefs()["Coin"]["value"], 10);
    }
  }
  ASSERT_EQ(p.Throw("state"), "Ended");
  const float survived = p.Throw("survivalSeconds").get<float>();
  ASSERT_GT(survived, 6.0f);  // three holds and falls: enough for a coin
  const int coins = static_cast<int>(survived / 6.0f);
  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Score"), MinutesSeconds(survived));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Best"), MinutesSeconds(survived));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "CoinRow/Coin"), std::to_string(coins));
  EXPECT_FALSE(shown.count("Canvas/EndGameLevelMode"));
  const Json prefs = p.Prefs();
  EXPECT_FLOAT_EQ(prefs["BestTime"]["value"].get<float>(), survived);
  EXPECT_EQ(prefs["Coin"]["value"], 10 + coins);
  EXPECT_EQ(prefs["CountRateGame"]["value"], 1);

  // The record is what the next match shows.
  ASSERT_EQ(p.Click(std::string(kEndPanel) + "RestartButton")["ok"], true);
  EXPECT_EQ(p.Step(2), "Gameplay3");
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Best"], MinutesSeconds(survived));
}

TEST(MatchE2E, AnEndlessRaceRunsUntilADeathAndKeepsTheBetterRecord) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Pref("BestDistance", 500.0);
  p.Pref("Coin", 3);
  p.Load("Gameplay1");
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Best"], "500M");
  p.Step(30);
  int throws = 0;
  // Short hops along the road until one ends in the lava.
  for (; throws < 25 && p.Throw("state") != "Ended"; ++throws) {
    ASSERT_TRUE(p.WaitForReady());
    p.Swipe(150, 900);
    p.Step(20);  // past the moment the throw takes readiness away
    // It sticks on the road or a prop, or comes to rest on something it cannot stick to.
    ASSERT_TRUE(p.StepUntil([&] { return p.Throw("readyToThrow") == true || p.Throw("state") == "Ended"; }));
    if (p.Throw("state") == "Ended") break;
    EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Value"], Metres(p.Throw("distance").get<float>()));
  }
  ASSERT_EQ(p.Throw("state"), "Ended");
  EXPECT_GT(throws, 3);
  EXPECT_EQ(p.Throw("won"), false);
  EXPECT_EQ(p.Tagged("Goal"), 0u);  // endless play has no goal
  const float distance = p.Throw("distance").get<float>();
  ASSERT_GE(distance, 20.0f);
  const int coins = static_cast<int>(distance / 20.0f);
  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Score"), Metres(distance));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Best"), "500M");
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "CoinRow/Coin"), std::to_string(coins));
  const Json prefs = p.Prefs();
  EXPECT_FLOAT_EQ(prefs["BestDistance"]["value"].get<float>(), 500.0f);
  EXPECT_EQ(prefs["Coin"]["value"], 3 + coins);
  EXPECT_EQ(prefs["CountRateGame"]["value"], 1);
  EXPECT_FALSE(prefs.contains("CurrentLevel0"));
  EXPECT_FALSE(prefs.contains("LevelMode01"));
}

TEST(MatchE2E, RacingLevelOneIsWonAtTheGoalAndNextOpensLevelTwo) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "LevelMode");
  p.Pref("TypeGame", 0);
  p.Load("Gameplay1");
  EXPECT_EQ(p.Manager("roadLength"), 20.0);
  EXPECT_EQ(p.Shown()["Canvas/HUD/LevelModeUI/Level"], "LEVEL 1");
  p.Step(30);
  for (int throwsLeft = 15; throwsLeft > 0 && p.Throw("state") != "Ended"; --throwsLeft) {
    ASSERT_TRUE(p.WaitForReady());
    p.Swipe(200, 1200);
    ASSERT_TRUE(p.WaitForLanding());
  }
  ASSERT_EQ(p.Throw("state"), "Ended");
  EXPECT_EQ(p.Throw("won"), true);
  const float distance = p.Throw("distance").get<float>();
  EXPECT_GT(distance, 20.0f);
  EXPECT_EQ(p.Hud("barSize"), Json::array({770.0, 40.0}));

  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kLevelPanel) + "Result"), "WIN!");
  EXPECT_TRUE(shown.count(std::string(kLevelPanel) + "NextButton"));
  EXPECT_FALSE(shown.count(std::string(kLevelPanel) + "RestartButton"));
  EXPECT_EQ(shown.at(std::string(kLevelPanel) + "CoinRow/Coin"), std::to_string(static_cast<int>(distance / 20)));
  const Json prefs = p.Prefs();
  EXPECT_EQ(prefs["CurrentLevel0"]["value"], 1);
  EXPECT_EQ(prefs["LevelMode01"]["value"], "OK");
  EXPECT_EQ(prefs["Coin"]["value"], static_cast<int>(distance / 20));
  EXPECT_EQ(prefs["CountRateGame"]["value"], 1);

  ASSERT_EQ(p.Click(std::string(kLevelPanel) + "NextButton")["ok"], true);
  EXPECT_EQ(p.Step(1), "Gameplay1");
  EXPECT_EQ(p.Manager("roadLength"), 25.0);
  EXPECT_EQ(p.Shown()["Canvas/HUD/LevelModeUI/Level"], "LEVEL 2");
}

TEST(MatchE2E, FlippingLevelOneIsWonInTheAirOnTheSecondFlip) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "LevelMode");
  p.Pref("TypeGame", 1);
  p.Pref("CurrentLevel1", 0);
  p.Load("Gameplay2");
  EXPECT_EQ(p.Manager("flipTarget"), 2.0);
  p.Step(30);
  for (int throwsLeft = 6; throwsLeft > 0 && p.Throw("state") != "Ended"; --throwsLeft) {
    ASSERT_TRUE(p.WaitForReady());
    p.Swipe(0, 1800);
    ASSERT_TRUE(p.WaitForLanding());
  }
  ASSERT_EQ(p.Throw("state"), "Ended");
  EXPECT_EQ(p.Throw("won"), true);
  EXPECT_EQ(p.Throw("flips"), 2);  // ended the moment the target was reached
  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kLevelPanel) + "Result"), "WIN!");
  EXPECT_EQ(shown.at(std::string(kLevelPanel) + "CoinRow/Coin"), "1");
  const Json prefs = p.Prefs();
  EXPECT_EQ(prefs["CurrentLevel1"]["value"], 1);
  EXPECT_EQ(prefs["LevelMode11"]["value"], "OK");
  EXPECT_EQ(prefs["Coin"]["value"], 1);
}

TEST(MatchE2E, FallingIntoTheLavaEndsAnEndlessFlippingRunWithItsRecord) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Pref("BestScore", 1);
  p.Pref("Coin", 10);
  p.Load("Gameplay2");
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Best"], "1");
  p.Step(30);
  for (int throwsLeft = 4; throwsLeft > 0 && p.Throw("flips").get<int>() < 2; --throwsLeft) {
    ASSERT_TRUE(p.WaitForReady());
    p.Swipe(0, 1800);
    ASSERT_TRUE(p.WaitForLanding());
  }
  ASSERT_GE(p.Throw("flips").get<int>(), 2);
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Value"], std::to_string(p.Throw("flips").get<int>()));
  ASSERT_TRUE(p.WaitForReady());
  p.Swipe(-900, 1200);  // off the stage, past the spikes, into the lava
  ASSERT_TRUE(p.WaitForLanding());
  ASSERT_EQ(p.Throw("state"), "Ended");
  EXPECT_EQ(p.Throw("won"), false);
  const int flips = p.Throw("flips").get<int>();  // the fatal throw may have flipped too

  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Score"), std::to_string(flips));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Best"), std::to_string(flips));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "CoinRow/Coin"), std::to_string(flips / 2));
  EXPECT_FALSE(shown.count("Canvas/EndGameLevelMode"));
  const Json prefs = p.Prefs();
  EXPECT_EQ(prefs["BestScore"]["value"], flips);
  EXPECT_EQ(prefs["Coin"]["value"], 10 + flips / 2);
  EXPECT_FALSE(prefs.contains("CurrentLevel0"));  // endless play touches no level key

  // Restart plays the same scene again from scratch.
  ASSERT_EQ(p.Click(std::string(kEndPanel) + "RestartButton")["ok"], true);
  EXPECT_EQ(p.Step(2), "Gameplay2");
  EXPECT_EQ(p.Throw("flips"), 0);
  EXPECT_EQ(p.Shown()["Canvas/HUD/EndlessModeUI/Best"], std::to_string(flips));
}

TEST(MatchE2E, ALostFlippingLevelOffersARestartAndUnlocksNothing) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "LevelMode");
  p.Pref("TypeGame", 1);
  p.Pref("CurrentLevel1", 3);  // five flips needed
  p.Load("Gameplay2");
  EXPECT_EQ(p.Shown()["Canvas/HUD/LevelModeUI/Level"], "LEVEL 4");
  p.Step(30);
  ASSERT_TRUE(p.WaitForReady());
  p.Swipe(-900, 1200);
  ASSERT_TRUE(p.WaitForLanding());
  ASSERT_EQ(p.Throw("state"), "Ended");
  const auto shown = p.Shown();
  EXPECT_EQ(shown.at(std::string(kLevelPanel) + "Result"), "LOSE!");
  EXPECT_TRUE(shown.count(std::string(kLevelPanel) + "RestartButton"));
  EXPECT_FALSE(shown.count(std::string(kLevelPanel) + "NextButton"));
  const Json prefs = p.Prefs();
  EXPECT_EQ(prefs["CurrentLevel1"]["value"], 3);
  EXPECT_FALSE(prefs.contains("LevelMode14"));
}

TEST(MatchE2E, EveryDestroyObjectIsReadyOnItsPadWhenTheSceneHasFadedIn) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  for (int family = 0; family < 15; ++family) {
    SCOPED_TRACE(family);
    p.Pref("MainIDSkin", family);
    p.Load("Gameplay4");
    // The scene fades in for a second; the overlay goes once it is clear.
    p.Step(60);
    for (int f = 0; f < 5 && p.Shown().count("Canvas/Transition"); ++f) p.Step(1);
    ASSERT_FALSE(p.Shown().count("Canvas/Transition"));
    EXPECT_EQ(p.Tagged("ObjectGameplay4"), 0u);  // the first target is a second away
    EXPECT_EQ(p.Throw("pinned"), true);
    EXPECT_EQ(p.Throw("readyToThrow"), true);
    EXPECT_NEAR(p.Object()["position"][1].get<float>(), 1.0f, 0.05f);  // where it was placed
    p.Swipe(300, 900);
    p.Step(10);
    EXPECT_GT(p.Object()["position"][1].get<float>(), 1.5f);
  }
}

TEST(MatchE2E, DestroyThrowLeavesThePadAndAMissEndsTheMatch) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Load("Gameplay4");
  p.Step(1);
  p.Swipe(300, 900);  // too early: the object has not been at rest on the pad for 0.2 s yet
  EXPECT_NEAR(p.X(), 0.0f, 1e-3f);
  ASSERT_TRUE(p.WaitForReady());
  p.Swipe(0, 600);  // straight up and down past the pad, into the end zone
  p.Step(20);
  EXPECT_GT(p.Object()["position"][1].get<float>(), 1.5f);
  ASSERT_TRUE(p.WaitForLanding(900));
  ASSERT_EQ(p.Throw("state"), "Ended");
  const auto shown = p.Shown();
  EXPECT_TRUE(shown.count(std::string(kEndPanel) + "Score"));
  EXPECT_EQ(shown.at(std::string(kEndPanel) + "Score"), std::to_string(p.Manager("destroyScore").get<int>()));
  EXPECT_EQ(p.Prefs()["CountRateGame"]["value"], 1);
  // Freed and pushed along z by the end of play, it still stays on the play plane.
  p.Step(60);
  EXPECT_NEAR(p.Object()["position"][2].get<float>(), 0.0f, 0.01f);
}

// A scripted destroy player: both the object and a target fly under gravity, so it throws along
// the line to where the target will be, aiming T seconds ahead, and turns that launch speed
// back into a swipe by the mode's force table and the camera's scale.
class DestroyBot {
 public:
  explicit DestroyBot(Player& p) : p_(p) {}

  // Throws at the first target when the object is ready and a throw can reach it; true if it threw.
  bool TryThrow() {
    const Json players = p_.Objects("Player");
    const Json* me = nullptr;
    for (const Json& o : players)
      if (p_.Get(o["path"], "ThrowObject", "state") == "Playing") me = &o;
    if (!me || p_.Get((*me)["path"], "ThrowObject", "readyToThrow") != true) return false;
    const Json targets = p_.Objects("ObjectGameplay4");
    if (targets.empty()) return false;
    const Json& t = targets[0];
    const float mass = p_.Get((*me)["path"], "RigidBody", "mass").get<float>();
    // Where the target is when the force lands: after the swipe and one physics step.
    const float lead = (kSwipeFrames + 1) / 60.0f;
    const float x0 = (*me)["position"][0], y0 = (*me)["position"][1];
    const float tvx = t["velocity"][0], tvy0 = t["velocity"][1];
    const float tx = t["position"][0].get<float>() + tvx * lead;
    const float ty = t["position"][1].get<float>() + tvy0 * lead - 0.5f * kGravity * lead * lead;
    const float tvy = tvy0 - kGravity * lead;
    for (float T : {0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.2f}) {
      const float vx = tvx + (tx - x0) / T, vy = tvy + (ty - y0) / T;
      // The table's weakest sideways throw, no downward throws, and a meeting above the end zone.
      if (vx < kMinSpeedX || vy < 0.0f || y0 + vy * T - 0.5f * kGravity * T * T < -6.0f) continue;
      const float fx = vx * mass / kStep, fy = vy * mass / kStep;
      const float k = 1080.0f * 2340.0f / (204.0f * 409.0f);                  // the swipe table's screen scale
      const float pixelsToScreen = 1170.0f / std::tan(30.0f * kPi / 180.0f) / 22.0f;  // camera 22 back, 60 degrees
      p_.SwipeBy((fx - 4000.0f) / 31000.0f * 4000.0f * k / pixelsToScreen, fy / 50000.0f * 7000.0f * k / pixelsToScreen,
                 kSwipeFrames);
      p_.Step(3);  // the force lands at the next physics step: until then the object still reads ready
      return true;
    }
    return false;
  }

 private:
  static constexpr int kSwipeFrames = 6;
  static constexpr float kGravity = 9.81f, kStep = 0.02f, kPi = 3.14159265f;
  static constexpr float kMinSpeedX = 3.3f;  // 4000 / 25 kg over one step, with a margin
  Player& p_;
};

TEST(MatchE2E, AScriptedPlayerClearsDestroyLevelOneOnEverySeed) {
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE(seed);
    TempDir data;
    Player p(data, seed);
    p.Pref("OfflineMode", "LevelMode");
    p.Pref("TypeGame", 2);
    DestroyBot bot(p);
    bool won = false;
    for (int attempt = 0; attempt < 3 && !won; ++attempt) {
      p.Load("Gameplay4");
      for (int frame = 0; frame < 60 * 40 && !won; ++frame) {
        if (!bot.TryThrow()) p.Step(1);
        won = p.Prefs().contains("CurrentLevel2");
        if (p.Shown().count(std::string(kLevelPanel) + "RestartButton")) break;  // lost: try again
      }
    }
    ASSERT_TRUE(won) << "destroy level 1 not cleared in three tries";
    EXPECT_EQ(p.Prefs()["CurrentLevel2"]["value"], 1);
    EXPECT_EQ(p.Prefs()["LevelMode21"]["value"], "OK");
    EXPECT_EQ(p.Shown()[std::string(kLevelPanel) + "Result"], "WIN!");
  }
}

TEST(MatchE2E, BackKeyOnTheEndCardIsIgnored) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Load("Gameplay4");
  ASSERT_TRUE(p.WaitForReady());
  p.Swipe(0, 600);  // a miss: the end card follows
  ASSERT_TRUE(p.StepUntil([&] { return p.Shown().count(std::string(kEndPanel) + "Score") > 0; }, 900));
  p.Key();
  p.Step(2);
  const auto shown = p.Shown();
  EXPECT_FALSE(shown.count("Canvas/PausePanel/Card/ResumeButton")) << "the pause panel opened behind the end card";
  EXPECT_TRUE(shown.count(std::string(kEndPanel) + "Score"));
  EXPECT_EQ(p.TimeScale(), 1.0);
}

TEST(MatchE2E, BackKeyPausesAndTheMenuButtonLeavesAtNormalSpeed) {
  TempDir data;
  Player p(data);
  p.Pref("OfflineMode", "EndlessMode");
  p.Load("Gameplay1");
  p.Step(70);  // past the fade-in, whose cover takes presses
  ASSERT_TRUE(p.WaitForReady());
  const Json landed = p.Object()["position"];
  p.Key();
  p.Step(1);
  EXPECT_EQ(p.TimeScale(), 0.0);
  EXPECT_TRUE(p.Shown().count("Canvas/PausePanel/Card/ResumeButton"));
  // Tapping RESUME with a finger resumes and is not also a throw of the ready object.
  p.Tap("Canvas/PausePanel/Card/ResumeButton");
  EXPECT_EQ(p.TimeScale(), 1.0);
  EXPECT_FALSE(p.Shown().count("Canvas/PausePanel/Card/ResumeButton"));
  p.Step(60);
  EXPECT_EQ(p.Object()["position"], landed);
  EXPECT_EQ(p.Throw("pinned"), true);
  p.Key();
  p.Step(1);
  ASSERT_EQ(p.Click("Canvas/PausePanel/Card/MenuButton")["ok"], true);
  EXPECT_EQ(p.Step(1), "Menu");
  EXPECT_EQ(p.TimeScale(), 1.0);
  EXPECT_EQ(p.Object(), Json());  // the player object went with its scene
  EXPECT_EQ(p.SoundManagers(), 1u);  // the sound manager came along
}

}  // namespace
}  // namespace flipstick::testing
