// The menu through the real binary, as a QA script plays it: a fresh install reaching the
// menu, the swipe taught over the first match, the level grid and its pages, buying, a trial won by watching a video and its end, the
// rate prompt, name limits, the more-games rotation, and a level played from the menu.
#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

class MenuE2E : public ::testing::Test {
 protected:
  // A room service address where none listens: online scenes never reach or host one.
  void Launch() {
    game_ = std::make_unique<AutomationClient>(std::vector<std::string>{
        "--headless", "--data-dir", data_.path().string(), "--seed", "3", "--server", "127.0.0.1:9"});
    // At noon: in the ten minutes after midnight a family never tried reads as on trial, which
    // would hide the buy button whenever the tests ran then.
    ASSERT_EQ(Send({{"op", "clock"}, {"local", "12:00:00"}})["ok"], true);
  }
  // A returning player with a name and the tutorial seen, straight in the menu.
  void LaunchInMenu() {
    Launch();
    SetString("FirstPlayername", "OK");
    SetString("NamePlayer", "QA");
    SetString("FirstTutorial", "OK");
    Load("Menu");
  }
  void Load(const std::string& scene) {
    const Json r = Send({{"op", "load"}, {"scene", scene}});
    ASSERT_EQ(r["ok"], true) << r.dump();
    Step(70);  // past the fade-in
  }
  Json Send(const Json& request) { return game_->Send(request); }
  void Step(int frames) { Send({{"op", "step"}, {"frames", frames}}); }
  void SetInt(const std::string& key, int value) {
    ASSERT_EQ(Send({{"op", "set_pref"}, {"key", key}, {"type", "int"}, {"value", value}})["ok"], true);
  }
  void SetString(const std::string& key, const std::string& value) {
    ASSERT_EQ(Send({{"op", "set_pref"}, {"key", key}, {"type", "string"}, {"value", value}})["ok"], true);
  }
  Json Pref(const std::string& key) {
    const Json prefs = Send({{"op", "prefs"}})["prefs"];
    return prefs.contains(key) ? prefs[key]["value"] : Json(nullptr);
  }
  bool Click(const std::string& path) { return Send({{"op", "click"}, {"path", path}})["ok"] == true; }
  // The widget of `kind` at `path` in the current ui, or null when it is not shown.
  Json Widget(const std::string& path, const std::string& kind) {
    const Json ui = Send({{"op", "ui"}});
    for (const auto& w : ui["widgets"])
      if (w["path"] == path && w["kind"] == kind) return w;
    return nullptr;
  }
  std::string TextOf(const std::string& path) {
    const Json w = Widget(path, "text");
    return w.is_null() ? "<not shown>" : w["text"].get<std::string>();
  }
  bool Shown(const std::string& path) { return !Widget(path, "image").is_null(); }
  bool Pressable(const std::string& path) {
    const Json w = Widget(path, "button");
    return !w.is_null() && w["interactable"] == true;
  }
  // Steps until `done` holds, a second at a time, for at most `seconds`.
  template <class Fn> bool StepUntil(Fn done, int seconds) {
    for (int i = 0; i < seconds; ++i) {
      if (done()) return true;
      Step(60);
    }
    return done();
  }
  void SwipeRight() { Send({{"op", "swipe"}, {"from", {300, 1200}}, {"to", {800, 1200}}, {"frames", 8}}); }

  TempDir data_;
  std::unique_ptr<AutomationClient> game_;
};

TEST_F(MenuE2E, AFreshInstallReachesTheMenuWithItsFirstRunProfile) {
  Launch();
  EXPECT_EQ(Send({{"op", "step"}, {"frames", 220}})["scene"], "Menu");
  Step(70);
  EXPECT_EQ(Pref("Elo"), 1000);
  EXPECT_EQ(Pref("Skin0"), "OK");
  for (const char* key : {"LevelMode00", "LevelMode10", "LevelMode20"}) EXPECT_EQ(Pref(key), "OK") << key;
  EXPECT_EQ(Pref("QualityGraphic"), 2);
  EXPECT_EQ(Pref("TypeGame"), nullptr) << "read as 0, racing";
  EXPECT_EQ(TextOf("Canvas/ModeButton/Name"), "RACING");
  EXPECT_EQ(TextOf("Canvas/Profile/Elo"), "ELO: 1000[+0]");
  EXPECT_EQ(TextOf("Canvas/Coins/Value"), "0");
  EXPECT_TRUE(Shown("Canvas/PanelEnterName"));
  EXPECT_FALSE(Shown("Canvas/PanelRateGame"));
  EXPECT_FALSE(Shown("Canvas/Transition")) << "the fade-in is over";
  EXPECT_EQ(game_->Quit(), 0);
}

// The swipe is taught where it is first used: over the first match, not in the menu, whose
// first tap goes to the name panel. The tap that dismisses the hint also starts the throw.
TEST_F(MenuE2E, TheFirstMatchTeachesTheSwipeAndTheFirstSwipeThrows) {
  Launch();
  SetString("FirstPlayername", "OK");
  Load("Menu");
  EXPECT_TRUE(Widget("Canvas/Tutorial", "image").is_null());
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Levels"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelSelectLevel/Card/Levels/Level0/Button"));
  ASSERT_EQ(Send({{"op", "step"}, {"frames", 150}})["scene"], "Gameplay1");
  const Json hand = Widget("Canvas/Tutorial/Hand", "image");
  ASSERT_FALSE(hand.is_null()) << "the hint is over the first match";
  EXPECT_EQ(hand["picture"], "tutorial_swipe");
  EXPECT_EQ(TextOf("Canvas/Tutorial/Hint"), "SWIPE UP TO THROW");
  // Below the level label and bar, clear of the top of the screen.
  const Json card = Widget("Canvas/Tutorial", "image")["rect"];
  const Json bar = Widget("Canvas/HUD/LevelModeUI/BarTrack", "image")["rect"];
  EXPECT_LT(card[1].get<float>() + card[3].get<float>(), bar[1].get<float>());

  auto height = [&] { return Send({{"op", "objects"}, {"tag", "Player"}})["objects"][0]["position"][1].get<float>(); };
  const float before = height();
  Send({{"op", "swipe"}, {"from", {420, 700}}, {"to", {660, 1480}}, {"frames", 8}});
  EXPECT_TRUE(Widget("Canvas/Tutorial", "image").is_null());
  EXPECT_EQ(Pref("FirstTutorial"), "OK");
  Step(20);
  EXPECT_GT(height(), before + 0.5f) << "the press that dismissed the hint began the throw";
  // Seen once, gone for good, also in the other modes.
  Load("Gameplay2");
  EXPECT_TRUE(Widget("Canvas/Tutorial", "image").is_null());
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, TheNamePanelKeepsNamesToThreeToTwelveCharacters) {
  Launch();
  Load("Menu");
  const std::string field = "Canvas/PanelEnterName/Card/Field";
  ASSERT_EQ(Send({{"op", "type"}, {"path", field}, {"text", "AB"}})["text"], "AB");
  ASSERT_TRUE(Click("Canvas/PanelEnterName/Card/Ok"));
  EXPECT_TRUE(Shown("Canvas/PanelEnterName")) << "two characters are refused";
  EXPECT_EQ(Pref("NamePlayer"), nullptr);
  // The field stops at twelve, so a thirteenth character never reaches the name.
  EXPECT_EQ(Send({{"op", "type"}, {"path", field}, {"text", "ABCDEFGHIJKLM"}})["text"], "ABCDEFGHIJKL");
  ASSERT_TRUE(Click("Canvas/PanelEnterName/Card/Ok"));
  EXPECT_FALSE(Shown("Canvas/PanelEnterName"));
  EXPECT_EQ(Pref("NamePlayer"), "ABCDEFGHIJKL");
  EXPECT_EQ(TextOf("Canvas/Profile/Name"), "ABCDEFGHIJKL");
  // The name button reopens the panel for a rename.
  ASSERT_TRUE(Click("Canvas/Profile/NameButton"));
  Step(2);
  EXPECT_TRUE(Shown("Canvas/PanelEnterName"));
  Send({{"op", "type"}, {"path", field}, {"text", "ZOE"}});
  ASSERT_TRUE(Click("Canvas/PanelEnterName/Card/Ok"));
  EXPECT_EQ(Pref("NamePlayer"), "ZOE");
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, TheLevelGridPagesThroughUnlockedLevels) {
  LaunchInMenu();
  for (int i = 0; i < 10; ++i) SetString("LevelMode0" + std::to_string(i), "OK");
  Load("Menu");
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Levels"));
  Step(1);
  EXPECT_EQ(Pref("OfflineMode"), "LevelMode");
  const std::string grid = "Canvas/PanelSelectLevel/Card/";
  EXPECT_EQ(TextOf(grid + "Levels/Level0/Number"), "1");
  EXPECT_TRUE(Pressable(grid + "Levels/Level8/Button"));
  EXPECT_FALSE(Pressable(grid + "Previous"));
  ASSERT_TRUE(Click(grid + "Next"));
  EXPECT_EQ(TextOf(grid + "Levels/Level0/Number"), "10");
  EXPECT_TRUE(Pressable(grid + "Levels/Level0/Button"));
  EXPECT_FALSE(Pressable(grid + "Levels/Level1/Button"));
  EXPECT_FALSE(Pressable(grid + "Next"));
  EXPECT_FALSE(Click(grid + "Levels/Level1/Button")) << "a locked level cannot be pressed";
  ASSERT_TRUE(Click(grid + "Previous"));
  EXPECT_EQ(TextOf(grid + "Levels/Level8/Number"), "9");
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, BuyingASkinNeedsEnoughCoins) {
  LaunchInMenu();
  SwipeRight();  // family 1
  Step(2);
  EXPECT_EQ(Pref("MainIDSkin"), 1);
  ASSERT_TRUE(Shown("Canvas/ButtonBuy"));
  const int price = std::stoi(TextOf("Canvas/ButtonBuy/Label"));
  SetInt("Coin", price - 1);
  Step(1);
  // Short of coins: drawn disabled, saying how many are missing, yet pressing it answers (with
  // the refusing click and, where frames are drawn, the counter's shake).
  EXPECT_EQ(Widget("Canvas/ButtonBuy", "button")["looks_disabled"], true);
  EXPECT_EQ(TextOf("Canvas/ButtonBuy/Buy"), "NEED 1 MORE");
  ASSERT_TRUE(Click("Canvas/ButtonBuy"));
  EXPECT_EQ(Pref("Coin"), price - 1);
  EXPECT_EQ(Pref("Skin1"), nullptr);
  SetInt("Coin", price + 5);
  Step(1);
  EXPECT_EQ(Widget("Canvas/ButtonBuy", "button")["looks_disabled"], false);
  EXPECT_EQ(TextOf("Canvas/ButtonBuy/Buy"), "BUY");
  ASSERT_TRUE(Click("Canvas/ButtonBuy"));
  Step(1);
  EXPECT_EQ(Pref("Coin"), 5);
  EXPECT_EQ(Pref("Skin1"), "OK");
  EXPECT_EQ(TextOf("Canvas/Coins/Value"), "5");
  EXPECT_FALSE(Shown("Canvas/ButtonBuy"));
  EXPECT_TRUE(Shown("Canvas/ButtonStart"));
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, AWatchedVideoGivesATenMinuteTrialThatCountsDownAndEnds) {
  LaunchInMenu();
  ASSERT_EQ(Send({{"op", "clock"}, {"local", "12:00:00"}})["ok"], true);
  SwipeRight();
  Step(2);
  ASSERT_EQ(Pref("MainIDSkin"), 1);
  ASSERT_TRUE(StepUntil([&] { return Pressable("Canvas/ButtonTry"); }, 5)) << "a video loads within the provider's delay";
  ASSERT_TRUE(Click("Canvas/ButtonTry"));
  EXPECT_EQ(Pref("VideoAdRewarded"), 0);
  Step(1);
  ASSERT_FALSE(Widget("HouseAd/Countdown", "text").is_null()) << "the video plays over the menu";
  EXPECT_FALSE(Pressable("Canvas/ButtonTry"));
  ASSERT_TRUE(StepUntil([&] { return !Widget("HouseAd/Close", "button").is_null(); }, 16));
  ASSERT_TRUE(Click("HouseAd/Close"));
  Step(70);  // the reward is paid a second after it was earned
  const Json started = Pref("TimeIDTry1");
  ASSERT_TRUE(started.is_number_integer()) << started.dump();
  EXPECT_GE(started.get<int>(), 12 * 3600 + 5);
  EXPECT_LE(started.get<int>(), 12 * 3600 + 20);
  // While the trial runs the family plays like an owned one, with a countdown on the try button.
  EXPECT_TRUE(Shown("Canvas/ButtonStart"));
  EXPECT_FALSE(Shown("Canvas/ButtonBuy"));
  const std::string countdown = TextOf("Canvas/ButtonTry/Label");
  EXPECT_TRUE(countdown.rfind("9:", 0) == 0 || countdown == "10:00") << countdown;
  // Eight minutes later, then past the ten.
  Send({{"op", "clock"}, {"local", "12:08:00"}});
  Step(2);
  const int left = started.get<int>() + 600 - (12 * 3600 + 8 * 60);
  EXPECT_EQ(TextOf("Canvas/ButtonTry/Label"), std::to_string(left / 60) + ":" + (left % 60 < 10 ? "0" : "") + std::to_string(left % 60));
  Send({{"op", "clock"}, {"local", "12:30:00"}});
  Step(2);
  EXPECT_EQ(Pref("TimeIDTry1"), -1);
  EXPECT_EQ(TextOf("Canvas/ButtonTry/Label"), "TRY");
  EXPECT_TRUE(Shown("Canvas/ButtonBuy"));
  EXPECT_FALSE(Shown("Canvas/ButtonStart"));
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, TheRatePromptComesAfterSixMatchesAndLaterPutsItOff) {
  LaunchInMenu();
  SetInt("CountRateGame", 6);
  Load("Menu");
  ASSERT_TRUE(Shown("Canvas/PanelRateGame"));
  EXPECT_EQ(Pref("CountRateGame"), 0);
  ASSERT_TRUE(Click("Canvas/PanelRateGame/Card/Later"));
  EXPECT_FALSE(Shown("Canvas/PanelRateGame"));
  Load("Menu");
  EXPECT_FALSE(Shown("Canvas/PanelRateGame")) << "the count starts again";
  SetInt("CountRateGame", 7);
  Load("Menu");
  ASSERT_TRUE(Shown("Canvas/PanelRateGame"));
  ASSERT_TRUE(Click("Canvas/PanelRateGame/Card/Never"));
  EXPECT_EQ(Pref("RateGame"), "OK");
  SetInt("CountRateGame", 30);
  Load("Menu");
  EXPECT_FALSE(Shown("Canvas/PanelRateGame"));
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, TheFeaturedGameRotatesAcrossVisitsAndLaunches) {
  std::vector<std::string> featured;
  for (int launch = 0; launch < 2; ++launch) {
    LaunchInMenu();
    for (int visit = 0; visit < 2; ++visit) {
      if (visit) Load("Menu");
      ASSERT_TRUE(Click("Canvas/MoreGames"));
      Step(2);
      featured.push_back(TextOf("Canvas/PanelMoreGames/Card/Featured/Name"));
      ASSERT_TRUE(Click("Canvas/PanelMoreGames/Card/Close"));
    }
    EXPECT_EQ(game_->Quit(), 0);
  }
  EXPECT_EQ(featured, (std::vector<std::string>{"WALL WHACK", "TOWER TUMBLE", "BOTTLE BOUNCE", "KNIFE LINE"}));
}

TEST_F(MenuE2E, OnlineRoomsStoreTheirSizeAndLoadTheModesOnlineScene) {
  LaunchInMenu();
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Room4"));
  EXPECT_EQ(Pref("SizeRoom"), 4);
  // No room service answers (the run's own, on a port nothing listens on): the scene still
  // loads and shows the connection's state. Matches are played in online_match_e2e_test.cpp.
  EXPECT_EQ(Send({{"op", "step"}, {"frames", 90}})["scene"], "Gameplay1Multiplayer");
  EXPECT_EQ(Pref("ModeGame"), "KestravoTypeGame0SizeRoom4");
  EXPECT_EQ(game_->Quit(), 0);
}

TEST_F(MenuE2E, ALevelPlayedFromTheMenuLeadsToTheNextLevelAndBack) {
  LaunchInMenu();
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Levels"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelSelectLevel/Card/Levels/Level0/Button"));
  EXPECT_EQ(Pref("CurrentLevel0"), 0);
  EXPECT_EQ(Send({{"op", "step"}, {"frames", 90}})["scene"], "Gameplay1");
  Step(60);
  EXPECT_EQ(TextOf("Canvas/HUD/LevelModeUI/Level"), "LEVEL 1");
  // Short, steady throws forward until the level ends (long ones overshoot off the road).
  const std::string result = "Canvas/EndGameLevelMode/Card/Result";
  for (int i = 0; i < 40 && TextOf(result) == "<not shown>"; ++i) {
    Send({{"op", "swipe"}, {"from", {400, 600}}, {"to", {650, 1200}}, {"frames", 8}});
    Step(180);
  }
  ASSERT_EQ(TextOf(result), "WIN!");
  EXPECT_EQ(Pref("LevelMode01"), "OK");
  EXPECT_EQ(Pref("CurrentLevel0"), 1);
  ASSERT_TRUE(Click("Canvas/EndGameLevelMode/Card/NextButton"));
  Step(90);
  EXPECT_EQ(Send({{"op", "scene"}})["name"], "Gameplay1");
  EXPECT_EQ(TextOf("Canvas/HUD/LevelModeUI/Level"), "LEVEL 2");
  // Back to the menu through the pause panel; level 2 is now open in the grid.
  Send({{"op", "key"}, {"key", "back"}});
  Step(2);
  ASSERT_TRUE(Click("Canvas/PausePanel/Card/MenuButton"));
  EXPECT_EQ(Send({{"op", "step"}, {"frames", 90}})["scene"], "Menu");
  Step(70);
  ASSERT_TRUE(Click("Canvas/ButtonStart"));
  Step(1);
  ASSERT_TRUE(Click("Canvas/PanelModeGame/Card/Levels"));
  Step(1);
  EXPECT_TRUE(Pressable("Canvas/PanelSelectLevel/Card/Levels/Level1/Button"));
  EXPECT_FALSE(Pressable("Canvas/PanelSelectLevel/Card/Levels/Level2/Button"));
  EXPECT_EQ(game_->Quit(), 0);
}

}  // namespace
}  // namespace flipstick::testing
