// The match manager in small headless scenes: offline set-up per mode, counters,
// level targets and wins, the bar, the pause key, resume / restart / exit, the fade-in and the
// online countdown.
#include <cstdint>
#include <cmath>
#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "match/match_hud.h"
#include "match/match_manager.h"
#include "online/network_view.h"
#include "online/room_players.h"
#include "throw/match_link.h"
#include "platform/audio/audio.h"
#include "platform/widgets/widgets.h"
#include "profile/sound_manager.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"
#include "throw/follow_camera.h"
#include "throw/throw_object.h"

namespace flipstick::testing {
namespace {

// A passive player: its own steps are off, so only the manager reads and writes its fields.
constexpr const char* kPlayerTemplate = R"({
  "name": "Player", "tag": "Player",
  "components": [
    {"type": "ThrowObject", "enabled": false},
    {"type": "StartPoses",
     "racingPosition": [1, 2, 0], "racingRotation": [0, 0, 10],
     "flippingPosition": [3, 4, 0], "flippingRotation": [0, 0, 20],
     "survivalPosition": [5, 6, 0], "survivalRotation": [0, 0, 30],
     "destroyPosition": [7, 8, 0], "destroyRotation": [0, 0, 40]}
  ],
  "children": [{"name": "PositionCamera"}, {"name": "FirstPositionCamera"}]
})";

// The name is pasted into the JSON unescaped, so it must not hold quotes or backslashes.
std::string Label(const std::string& name) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "WidgetRect"}, {"type": "Text"}]})";
}

// The label each mode's live and best values go to in this scene.
const char* ValueLabelOf(GameMode mode) {
  // MatchScene uses the name twice: "Distance" leads to Canvas/EndlessUI/Distance for the live
  // value and Canvas/EndlessUI/BestDistance for the record.
  switch (mode) {
    case GameMode::Racing: return "Distance";
    case GameMode::Flipping: return "Flips";
    case GameMode::Survival: return "Time";
    case GameMode::Destroy: return "Score";
  }
  return "";
}

// Every panel and label the manager addresses, with a sound manager and a camera.
std::string MatchScene(const std::string& scene) {
  const MatchMode mode = ModeOfScene(scene);
  const std::string value = ValueLabelOf(mode.game);
  // Indexed by the numeric value of GameMode, so the order here must stay that of the enum.
  const char* modes[] = {"Racing", "Flipping", "Survival", "Destroy"};
  // The skin list is uneven on purpose for the skin tests: family 0 has one skin, family 1 none
  // and family 2 two. The pause and end panels start inactive and the fade image disabled, so a
  // test that finds them on knows the match code did it.
  return R"({
  "objects": [
    {"name": "Sound", "components": [{"type": "AudioSource"},
      {"type": "SoundManager", "clickRight": "click", "clickWrong": "wrong"}]},
    {"name": "Skins", "components": [{"type": "SkinFamilies", "families": [["Player"], [], ["Player", "PlayerB"]]}]},
    {"name": "Camera", "components": [{"type": "FollowCamera"}]},
    {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
      {"name": "Pause", "active": false, "components": [{"type": "WidgetRect"}]},
      {"name": "LevelUI", "components": [{"type": "WidgetRect"}], "children": [
        )" + Label("Level") + R"(,
        {"name": "Bar", "components": [{"type": "WidgetRect", "sizeDelta": [0, 40]}, {"type": "Image"}]}]},
      {"name": "EndlessUI", "components": [{"type": "WidgetRect"}], "children": [
        )" + Label("Distance") + "," + Label("Flips") + "," + Label("Time") + "," + Label("Score") + "," +
         Label("BestDistance") + "," + Label("BestFlips") + "," + Label("BestTime") + "," + Label("BestScore") + R"(]},
      )" + Label("Coin") + "," + Label("CoinLevel") + "," + Label("Status") + "," + Label("Searching") + R"(,
      {"name": "EndlessEnd", "active": false, "components": [{"type": "WidgetRect"}], "children": [
        )" + Label("Value") + "," + Label("Best") + R"(]},
      {"name": "LevelEnd", "active": false, "components": [{"type": "WidgetRect"}], "children": [)" + Label("Result") + R"(]},
      {"name": "SearchingBox", "components": [{"type": "WidgetRect"}], "children": [
        {"name": "Timer", "components": [{"type": "WidgetRect"}]}]},
      {"name": "Fade", "components": [{"type": "WidgetRect"}, {"type": "Image", "enabled": false}]}
    ]},
    {"name": "Manager", "components": [
      {"type": "MatchManager", "mode": ")" + modes[static_cast<int>(mode.game)] + R"(", "online": )" +
         (mode.online ? "true" : "false") + R"(, "skins": "Skins", "followCamera": "Camera"},
      {"type": "MatchHud",
      "pausePanel": "Canvas/Pause", "levelHud": "Canvas/LevelUI", "endlessHud": "Canvas/EndlessUI",
      "levelText": "Canvas/LevelUI/Level", "progressBar": "Canvas/LevelUI/Bar",
      "liveText": "Canvas/EndlessUI/)" + value + R"(", "bestText": "Canvas/EndlessUI/Best)" + value + R"(",
      "endCoinsText": "Canvas/Coin", "levelEndCoinsText": "Canvas/CoinLevel",
      "endlessEndPanel": "Canvas/EndlessEnd", "endValueText": "Canvas/EndlessEnd/Value", "endBestText": "Canvas/EndlessEnd/Best",
      "levelEndPanel": "Canvas/LevelEnd", "levelResultText": "Canvas/LevelEnd/Result",
      "winColor": "#00FF00", "loseColor": "#FF0000",
      "onlineStatusText": "Canvas/Status", "searchTimeText": "Canvas/Searching",
      "searchingPanel": "Canvas/SearchingBox/Timer",
      "fadeOverlay": "Canvas/Fade"}]}
  ]})";
}

// Writes the scenes and templates to disk once per test; Load then starts an engine on them, and a
// test may call it repeatedly to go through a table of cases.
class MatchTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4", "Menu", "Gameplay1Multiplayer",
                    "Gameplay2Multiplayer"});
    for (const char* scene : {"Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4", "Menu"})
      WriteScene(scene, MatchScene(scene));
    for (const char* scene : {"Gameplay1Multiplayer", "Gameplay2Multiplayer"}) WriteScene(scene, MatchScene(scene));
    WriteTemplate("Player", kPlayerTemplate);
    // The first quoted "Player" is the object's name, 8 characters with its quotes, so only that
    // is replaced. The tag keeps "Player", and both skins are tagged alike.
    std::string b = kPlayerTemplate;
    b.replace(b.find("\"Player\""), 8, "\"PlayerB\"");
    WriteTemplate("PlayerB", b);
  }

  // Starts the engine with `prefs` written, then loads `scene`.
  void Load(const std::string& scene, const std::function<void(Preferences&)>& prefs = {}) {
    // Preferences are written before the scene loads, because the manager picks its mode, level
    // and skin from them during set-up. A failed assertion in here leaves just this helper, so the
    // calling test would go on.
    StartEngine();
    audio_ = &AudioSystem::Install(*engine_, false);
    // Clicks() counts from this record, so it must be on before the scene can play anything.
    audio_->recordPlays = true;
    if (prefs) prefs(engine_->prefs());
    ASSERT_TRUE(engine_->LoadSceneNow(scene));
    manager_ = MatchManager::Instance();
    ASSERT_NE(manager_, nullptr);
  }
  Object* Find(const std::string& path) const { return engine_->Find(path); }
  // Expects the path to lead to an object with a Text; a wrong path is a null dereference, not a
  // failed check.
  const std::string& TextOf(const std::string& path) const { return Find(path)->GetComponent<Text>()->text; }
  ThrowObject& Player() const { return *manager_->player(); }
  MatchHud& Hud() const { return *manager_->GetComponent<MatchHud>(); }
  // Reads a field through its serialized name, so renaming that field breaks the tests at run time
  // and not when they are built.
  float Target(const char* field) const { return Read(*manager_, field).get<float>(); }
  int DestroyScore() const { return manager_->destroyScore(); }
  void SetDestroyScore(int score) const { Write(*manager_, "destroyScore", score); }
  // Counts the clicks since the last Load. Tests that start after earlier clicks take the count
  // first and compare the difference.
  int Clicks() const {
    int n = 0;
    for (const auto& p : audio_->plays()) n += p.clip == "click";
    return n;
  }

  // Set anew by each Load. The pointer belongs to the scene that was loaded, so it must not be
  // used once another scene has replaced it.
  MatchManager* manager_ = nullptr;
  AudioSystem* audio_ = nullptr;
};

// ---- offline set-up ------------------------------------------------------------------------

TEST_F(MatchTest, OfflineSetUpFollowsTheModeAndTheScene) {
  // One row per scene and mode string. Targets of the other modes are expected to be 0, so a
  // manager that set too many of them would fail as well.
  struct Case {
    const char* scene;
    const char* mode;
    bool levelUI, endlessUI;
    const char* bestPath;  // the best label the scene shows, or null
    const char* best;
    const char* level;     // the level label
    float road, flips, score;
    Vec3 start;
  };
  const Case cases[] = {
      {"Gameplay1", "EndlessMode", false, true, "Canvas/EndlessUI/BestDistance", "41M", "", 0, 0, 0, {1, 2, 0}},
      {"Gameplay2", "EndlessMode", false, true, "Canvas/EndlessUI/BestFlips", "7", "", 0, 0, 0, {3, 4, 0}},
      {"Gameplay3", "EndlessMode", false, true, "Canvas/EndlessUI/BestTime", "01:15", "", 0, 0, 0, {5, 6, 0}},
      {"Gameplay4", "EndlessMode", false, true, "Canvas/EndlessUI/BestScore", "12", "", 0, 0, 0, {7, 8, 0}},
      // Level mode with TypeGame 1: the flipping level key counts, the others are ignored.
      {"Gameplay1", "LevelMode", true, false, nullptr, "", "LEVEL 5", 40, 0, 0, {1, 2, 0}},
      {"Gameplay2", "LevelMode", true, false, nullptr, "", "LEVEL 5", 0, 6, 0, {3, 4, 0}},
      {"Gameplay3", "LevelMode", true, false, nullptr, "", "LEVEL 5", 0, 0, 0, {5, 6, 0}},
      {"Gameplay4", "LevelMode", true, false, nullptr, "", "LEVEL 5", 0, 0, 9, {7, 8, 0}},
      // Neither string: both panels stay as the scene has them, nothing is set.
      {"Gameplay1", "", true, true, nullptr, "", "", 0, 0, 0, {1, 2, 0}},
      {"Gameplay2", "Level", true, true, nullptr, "", "", 0, 0, 0, {3, 4, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.mode);
    // Every record and both level keys are set in each case, so reading a wrong key shows. Values
    // are cut, not rounded: 41.9 gives 41M, and 75.9 s gives 01:15. Levels are stored from 0, so
    // the 4 under CurrentLevel1 reads LEVEL 5, while using CurrentLevel0 would give LEVEL 10.
    Load(c.scene, [&](Preferences& p) {
      p.SetString("OfflineMode", c.mode);
      p.SetFloat("BestDistance", 41.9f);
      p.SetInt("BestScore", 7);
      p.SetFloat("BestTime", 75.9f);
      p.SetInt("BestScoreGameplay4", 12);
      p.SetInt("TypeGame", 1);
      p.SetInt("CurrentLevel0", 9);
      p.SetInt("CurrentLevel1", 4);
    });
    EXPECT_EQ(Find("Canvas/LevelUI")->activeSelf(), c.levelUI);
    EXPECT_EQ(Find("Canvas/EndlessUI")->activeSelf(), c.endlessUI);
    // All four record labels are checked in each case: the one that belongs to the scene must show
    // its value and the others must stay empty. The comparison goes through std::string because
    // comparing two char pointers would compare addresses.
    for (const char* best : {"Canvas/EndlessUI/BestDistance", "Canvas/EndlessUI/BestFlips",
                             "Canvas/EndlessUI/BestTime", "Canvas/EndlessUI/BestScore"})
      EXPECT_EQ(TextOf(best), c.bestPath && std::string(best) == c.bestPath ? c.best : "") << best;
    EXPECT_EQ(TextOf("Canvas/LevelUI/Level"), c.level);
    EXPECT_FLOAT_EQ(Target("roadLength"), c.road);
    EXPECT_FLOAT_EQ(Target("flipTarget"), c.flips);
    EXPECT_FLOAT_EQ(Target("scoreTarget"), c.score);
    // Level play writes the end-panel coins onto the level panel's label.
    EXPECT_EQ(Read(*manager_, "levelMode"), std::string(c.mode) == "LevelMode");
    // Player() dereferences the manager's player, so the test has to stop here if none was
    // spawned.
    ASSERT_TRUE(manager_->player());
    const Transform& player = Player().transform();
    EXPECT_NEAR(glm::distance(player.position(), c.start), 0.0f, 1e-5f);
    // The x of the start position tells the modes apart: 1, 3, 5 and 7 go with the rotations 10,
    // 20, 30 and 40 of the player template.
    EXPECT_NEAR(player.eulerAngles().z, c.start.x == 1 ? 10 : c.start.x == 3 ? 20 : c.start.x == 5 ? 30 : 40, 1e-3f);
  }
}

// With no level stored, the level counts as 0 and shows as LEVEL 1. The targets are then 20, 2 and
// 5, against 40, 6 and 9 for the stored level 4 in the test above.
TEST_F(MatchTest, UnsetLevelPreferencesGiveTheFirstLevelTargets) {
  struct Case {
    const char* scene;
    float road, flips, score;
  };
  for (const Case& c : {Case{"Gameplay1", 20, 0, 0}, Case{"Gameplay2", 0, 2, 0}, Case{"Gameplay4", 0, 0, 5}}) {
    SCOPED_TRACE(c.scene);
    Load(c.scene, [](Preferences& p) { p.SetString("OfflineMode", "LevelMode"); });
    EXPECT_EQ(TextOf("Canvas/LevelUI/Level"), "LEVEL 1");
    EXPECT_FLOAT_EQ(Target("roadLength"), c.road);
    EXPECT_FLOAT_EQ(Target("flipTarget"), c.flips);
    EXPECT_FLOAT_EQ(Target("scoreTarget"), c.score);
  }
}

// Both preferences count from 0: family 2 is the third list in the scene and variant 1 its second
// entry, which is PlayerB.
TEST_F(MatchTest, PlayerComesFromTheStoredSkinFamilyAndVariant) {
  Load("Gameplay2", [](Preferences& p) {
    p.SetInt("MainIDSkin", 2);
    p.SetInt("SubIDSkin", 1);
  });
  EXPECT_EQ(manager_->playerTemplate(), "PlayerB");
  EXPECT_EQ(Player().object().name(), "PlayerB");
  std::vector<ThrowObject*> players;
  engine_->FindObjectsOfType(players, true);
  // One object in total shows that the chosen skin was not spawned next to a default one.
  EXPECT_EQ(players.size(), 1u);
}

// The scene has three families, so index 14 lies past the end of the list. The manager must still
// spawn a player, taken from the first entry of the first family.
TEST_F(MatchTest, StoredSkinOutsideTheListsFallsBackToTheFirstSkin) {
  Load("Gameplay1", [](Preferences& p) {
    p.SetInt("MainIDSkin", 14);  // family 15 is empty in this scene
    p.SetInt("SubIDSkin", 3);
  });
  EXPECT_EQ(manager_->playerTemplate(), "Player");
  EXPECT_TRUE(manager_->player());
}

// ---- counters, bar and level wins ----------------------------------------------------------

TEST_F(MatchTest, BarIsClampedToItsFullWidth) {
  Load("Gameplay1");
  const WidgetRect* rect = Find("Canvas/LevelUI/Bar")->GetComponent<WidgetRect>();
  // The full width is 770, so a quarter is 192.5. NaN needs its own row because its comparisons
  // are all false, and a plain clamp would let it through to the layout.
  for (const auto& [fraction, width] : {std::pair{-0.5f, 0.0f}, std::pair{0.0f, 0.0f}, std::pair{0.25f, 192.5f},
                                        std::pair{1.0f, 770.0f}, std::pair{3.0f, 770.0f}, std::pair{NAN, 0.0f}}) {
    Hud().SetBar(fraction);
    EXPECT_FLOAT_EQ(Hud().barSize().x, width) << fraction;
    // The height comes from the scene's sizeDelta of [0, 40] and has to survive every change of
    // the width.
    EXPECT_FLOAT_EQ(Hud().barSize().y, 40.0f);
    EXPECT_EQ(rect->sizeDelta, Hud().barSize());
  }
}

// The values are written straight into the player or the manager. That works because the
// template's ThrowObject is disabled and does not overwrite them before the manager reads them in
// the next frame.
TEST_F(MatchTest, EndlessCountersFollowThePlayerUntilItsEnd) {
  struct Case {
    const char* scene;
    const char* path;
    std::function<void(MatchManager&, ThrowObject&)> set;
    const char* shown;
  };
  // The fractions show that values are cut: 12.7 reads 12M, and 59.99 s still reads 00:59, with
  // 01:00 appearing only at 60.
  const Case cases[] = {
      {"Gameplay1", "Canvas/EndlessUI/Distance", [](auto&, ThrowObject& p) { p.distance = 12.7f; }, "12M"},
      {"Gameplay2", "Canvas/EndlessUI/Flips", [](auto&, ThrowObject& p) { p.flips = 9; }, "9"},
      {"Gameplay3", "Canvas/EndlessUI/Time", [](auto&, ThrowObject& p) { p.survivalSeconds = 59.99f; }, "00:59"},
      {"Gameplay3", "Canvas/EndlessUI/Time", [](auto&, ThrowObject& p) { p.survivalSeconds = 60.0f; }, "01:00"},
      {"Gameplay4", "Canvas/EndlessUI/Score", [](MatchManager& m, auto&) { Write(m, "destroyScore", 11); }, "11"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.scene) + " " + c.shown);
    Load(c.scene, [](Preferences& p) { p.SetString("OfflineMode", "EndlessMode"); });
    c.set(*manager_, Player());
    Frames(1);
    EXPECT_EQ(TextOf(c.path), c.shown);
    // Once the object's play has ended the labels keep what they showed.
    Player().state = PlayerState::Ended;
    // Sets the value again and then adds 100 to every counter, so a label still being fed would
    // change, for instance from 12M to 112M, whichever counter the scene uses.
    c.set(*manager_, Player());
    Player().distance += 100;
    Player().flips += 100;
    Player().survivalSeconds += 100;
    SetDestroyScore(DestroyScore() + 100);
    Frames(1);
    EXPECT_EQ(TextOf(c.path), c.shown);
    EXPECT_FALSE(Player().won);  // endless play has no level to win
  }
}

// The HUD's record and the end card's show the same best once a play beats it (and when it does
// not); the level card's result has its own colour for a win and a loss.
TEST_F(MatchTest, TheEndCardAndTheHudShowTheSameBest) {
  // A play of 26.4 beats the stored 3 and becomes the record; against a stored 40 it does not.
  // Both cards must agree either way.
  struct Case {
    float stored, played;
    const char* best;
  };
  for (const Case& c : {Case{3.0f, 26.4f, "26M"}, Case{40.0f, 26.4f, "40M"}}) {
    SCOPED_TRACE(c.best);
    Load("Gameplay1", [&](Preferences& p) {
      p.SetString("OfflineMode", "EndlessMode");
      p.SetFloat("BestDistance", c.stored);
    });
    Frames(1);
    PlayResult result;
    result.distance = c.played;
    // The result is handed in directly, as if the object had finished, so no throw has to be
    // simulated.
    manager_->PlayEnded(result);
    // Gives the HUD one frame after the end, so its record label is checked for the new best and
    // not for the value it was set up with.
    Frames(1);
    EXPECT_EQ(TextOf("Canvas/EndlessEnd/Value"), "26M");
    EXPECT_EQ(TextOf("Canvas/EndlessEnd/Best"), c.best);
    EXPECT_EQ(TextOf("Canvas/EndlessUI/BestDistance"), c.best);
  }
  for (const bool won : {true, false}) {
    Load("Gameplay2", [](Preferences& p) { p.SetString("OfflineMode", "LevelMode"); });
    Frames(1);
    PlayResult result;
    result.won = won;
    manager_->PlayEnded(result);
    const Text& label = *Find("Canvas/LevelEnd/Result")->GetComponent<Text>();
    EXPECT_EQ(label.text, won ? "WIN!" : "LOSE!");
    // The colours are the scene's winColor and loseColor. Exact comparison works because the
    // channels are 00 or FF, which become 0 and 1.
    EXPECT_EQ(label.color, won ? Vec4(0, 1, 0, 1) : Vec4(1, 0, 0, 1));
  }
}

// For a road of 20, a distance of 9 is half of the 18 that fill the bar, so 385 of 770. At 20 the
// fraction is above 1 and the clamp holds the bar at 770.
TEST_F(MatchTest, RacingLevelBarFillsTwoShortOfTheRoadLength) {
  Load("Gameplay1", [](Preferences& p) { p.SetString("OfflineMode", "LevelMode"); });
  Player().distance = 9.0f;  // road 20: the bar is full at 18; the goal stands at 22
  Frames(1);
  EXPECT_FLOAT_EQ(Hud().barSize().x, 385.0f);
  Player().distance = 20.0f;  // past a full bar, still short of the goal
  Frames(1);
  EXPECT_FLOAT_EQ(Hud().barSize().x, 770.0f);
  EXPECT_FALSE(Player().won);  // the goal, not the bar, wins a racing level
  // Level play must not feed the endless label, although the distance has changed twice.
  EXPECT_EQ(TextOf("Canvas/EndlessUI/Distance"), "");
}

TEST_F(MatchTest, FlippingAndDestroyLevelsAreWonInTheFrameTheTargetIsReached) {
  for (const char* scene : {"Gameplay2", "Gameplay4"}) {
    SCOPED_TRACE(scene);
    Load(scene, [](Preferences& p) { p.SetString("OfflineMode", "LevelMode"); });
    const bool flipping = std::string(scene) == "Gameplay2";
    // The targets of the first level, since no stored level is set: 2 flips or a score of 5.
    const float target = flipping ? 2.0f : 5.0f;
    auto set = [&](int value) {
      if (flipping)
        Player().flips = value;
      else
        SetDestroyScore(value);
    };
    // The player's own steps are off, so its state has to be set by hand. A later change to Ended
    // can then have come only from the manager.
    Player().state = PlayerState::Playing;
    set(static_cast<int>(target) - 1);
    Frames(1);
    EXPECT_EQ(Player().state, PlayerState::Playing);
    EXPECT_FALSE(Player().won);
    // One short of the target: 1 of 2 flips gives 385, and 4 of 5 points give 616.
    EXPECT_FLOAT_EQ(Hud().barSize().x, 770.0f * (target - 1) / target);
    set(static_cast<int>(target));
    // Just one frame runs after the target is reached, so a win that came a frame late would fail.
    Frames(1);
    EXPECT_EQ(Player().state, PlayerState::Ended);
    EXPECT_TRUE(Player().won);
    EXPECT_FLOAT_EQ(Hud().barSize().x, 770.0f);
  }
}

TEST_F(MatchTest, WithoutAnOfflineModeNoCounterIsFed) {
  Load("Gameplay2");
  Player().state = PlayerState::Playing;
  // Far above the first level's target of 2, so a manager that fell back to level play would end
  // the game here, and one that fell back to endless play would fill the label.
  Player().flips = 50;
  Frames(2);
  EXPECT_EQ(TextOf("Canvas/EndlessUI/Flips"), "");
  EXPECT_EQ(Player().state, PlayerState::Playing);
  EXPECT_FLOAT_EQ(Hud().barSize().x, 0.0f);
}

// ---- pause, resume, restart and exit -------------------------------------------------------

TEST_F(MatchTest, BackKeyPausesOfflinePlayAndResumeRestoresIt) {
  Load("Gameplay1");
  Frames(1);
  // The press is only queued here; the manager sees it during the next frame.
  engine_->input().QueueBack();
  Frames(1);
  EXPECT_TRUE(Find("Canvas/Pause")->activeSelf());
  EXPECT_EQ(engine_->clock().timeScale(), 0.0f);
  EXPECT_EQ(Clicks(), 1);
  // These frames run with the time scale at 0. They show that a single press is handled once and
  // does not repeat while the panel is open.
  Frames(3);  // one press, one click
  EXPECT_EQ(Clicks(), 1);

  manager_->ResumeGame();
  EXPECT_FALSE(Find("Canvas/Pause")->activeSelf());
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);  // at once, not a frame later
  EXPECT_EQ(Clicks(), 2);
}

// ResumeGame does two things: it sets the scale to 1 at once, and it starts a routine that checks
// the scale in the following frames and ends when it finds 1.
TEST_F(MatchTest, ReturnTimeScaleNormalSetsTheScaleBackUntilItStays) {
  Load("Gameplay1");
  engine_->clock().set_timeScale(0.0f);
  manager_->ResumeGame();
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
  // Something else slows the game in the same frame: the routine puts it back next frame.
  engine_->clock().set_timeScale(0.25f);
  Frames(1);
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
  // Found at 1, the routine has ended: a later change stays.
  Frames(1);
  engine_->clock().set_timeScale(0.5f);
  // Two frames, so a routine that was still running would have had time to undo the 0.5.
  Frames(2);
  EXPECT_EQ(engine_->clock().timeScale(), 0.5f);
}

TEST_F(MatchTest, OnlinePauseKeyOpensThePanelWithoutStoppingTimeBeforeTheMatch) {
  Load("Gameplay1Multiplayer");
  for (MatchState state : {MatchState::Idle, MatchState::SearchingForPlayers}) {
    // Closes the panel left open by the previous state, so that the check below can pass only if
    // the key opened it again.
    Find("Canvas/Pause")->SetActive(false);
    manager_->set_state(state);
    engine_->input().QueueBack();
    Frames(1);
    EXPECT_TRUE(Find("Canvas/Pause")->activeSelf());
    // An online game is shared, so the panel must not stop the local clock as the offline pause
    // does.
    EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
  }
  // A panel still open when the room fills is closed with a click; from then on the key is ignored.
  const int clicks = Clicks();
  // Entering Starting closes the panel by itself, without a key press, and that must sound one
  // click.
  manager_->set_state(MatchState::Starting);
  Frames(1);
  EXPECT_FALSE(Find("Canvas/Pause")->activeSelf());
  EXPECT_EQ(Clicks(), clicks + 1);
  // The key is pressed again in the new state, where it must neither open the panel nor be kept
  // for later.
  engine_->input().QueueBack();
  Frames(1);
  EXPECT_FALSE(Find("Canvas/Pause")->activeSelf());
}

// The offline restart works in offline scenes and the online one in multiplayer scenes. A null
// `loads` marks a mismatched pair: the click still sounds, but no scene may be queued.
TEST_F(MatchTest, RestartReloadsOnlyItsOwnKindOfScene) {
  struct Case {
    const char* scene;
    bool online;  // which restart operation
    const char* loads;
  };
  for (const Case& c : {Case{"Gameplay2", false, "Gameplay2"}, Case{"Gameplay4", false, "Gameplay4"},
                        Case{"Gameplay1", true, nullptr},
                        Case{"Gameplay2Multiplayer", true, "Gameplay2Multiplayer"},
                        Case{"Gameplay1Multiplayer", false, nullptr}}) {
    SCOPED_TRACE(c.scene);
    Load(c.scene);
    // Set to 0, as in a paused game, so that a restart which reset the scale would be noticed
    // below.
    engine_->clock().set_timeScale(0.0f);
    const int clicks = Clicks();
    c.online ? manager_->RestartGameOnlineMode() : manager_->RestartGame();
    EXPECT_EQ(Clicks(), clicks + 1);
    // The load is only requested at this point; the scene is replaced during the next frame, which
    // is why the active scene is checked after it.
    EXPECT_EQ(engine_->pendingScene().value_or(""), c.loads ? c.loads : "");
    EXPECT_EQ(engine_->clock().timeScale(), 0.0f);  // a restart leaves the time scale alone
    Frames(1);
    EXPECT_EQ(engine_->activeScene().name(), c.loads ? c.loads : c.scene);
  }
}

TEST_F(MatchTest, ExitFromThePausedGameOpensTheMenuAtNormalSpeed) {
  Load("Gameplay3");
  engine_->input().QueueBack();
  Frames(1);
  ASSERT_EQ(engine_->clock().timeScale(), 0.0f);
  // Unlike a restart, leaving has to put the scale back to 1, or the menu would open with its time
  // stopped.
  manager_->ExitGame();
  Frames(1);
  EXPECT_EQ(engine_->activeScene().name(), "Menu");
  EXPECT_EQ(engine_->clock().timeScale(), 1.0f);
}

// ---- the fade-in -----------------------------------------------------------------------------

TEST_F(MatchTest, FadeInRunsOnUnscaledTimeEvenWhenPaused) {
  Load("Gameplay1");
  // At scale 0 the scaled frame time is zero, so a fade that used it would stay black for as long
  // as the game is paused.
  engine_->clock().set_timeScale(0.0f);
  const Image* fade = Find("Canvas/Fade")->GetComponent<Image>();
  // The first frame shows the full black and takes nothing off yet. The next five frames of 0.1 s
  // bring the alpha to 0.5 and five more bring it to 0, so the fade lasts one second.
  Frames(1, 0.1f);  // before the first frame: black, opaque
  // The scene has this image disabled, so the manager must have switched it on.
  EXPECT_TRUE(fade->enabled());
  EXPECT_FLOAT_EQ(fade->color.a, 1.0f);
  EXPECT_EQ(fade->color.r, 0.0f);
  Frames(5, 0.1f);
  EXPECT_NEAR(fade->color.a, 0.5f, 1e-4f);
  Frames(5, 0.1f);
  EXPECT_NEAR(fade->color.a, 0.0f, 1e-4f);
  EXPECT_TRUE(fade->enabled());  // switched off in the frame after it reached 0
  Frames(1, 0.1f);
  EXPECT_FALSE(fade->enabled());
}

// ---- online ----------------------------------------------------------------------------------

TEST_F(MatchTest, ConnectingDotsGrowEveryThirdOfASecond) {
  Load("Gameplay1Multiplayer");
  // The pattern repeats after four steps, so the fifth entry is empty again. Step 4 is sampled at
  // about 1.5 s: 1.5 times 3 is 4.5, the whole part is 4, and 4 modulo 4 is 0 dots. Sampling in
  // the middle of a step keeps frame rounding away from the switch.
  const char* expected[] = {"", " .", " . .", " . . .", "", " ."};
  for (int i = 0; i < 6; ++i) {
    // Mid-way through each third of a second, in 1/60 s frames.
    while (engine_->clock().timeSinceSceneLoad() < i / 3.0f + 1.0f / 6.0f) Frames(1);
    EXPECT_EQ(manager_->ConnectingDots(), expected[i]) << i;
  }
}

TEST_F(MatchTest, SearchingTextCountsTimeAndPlayers) {
  Load("Gameplay1Multiplayer", [](Preferences& p) { p.SetInt("SizeRoom", 2); });
  manager_->set_state(MatchState::SearchingForPlayers);
  // Six frames of 0.25 s add up to exactly 1.5 s in floating point. The label cuts this to 00:01.
  Frames(6, 0.25f);
  EXPECT_FLOAT_EQ(manager_->searchSeconds(), 1.5f);
  EXPECT_EQ(TextOf("Canvas/Searching"), "00:01");
  // Only the start of the text is compared, because the connecting dots may follow it. SizeRoom
  // gives the 2, and the count is 0 as this scene has no room.
  EXPECT_EQ(TextOf("Canvas/Status").rfind("SEARCHING FOR PLAYER [0/2]", 0), 0u) << TextOf("Canvas/Status");
}

TEST_F(MatchTest, CountdownStartsTheMatchTwoSecondsAfterTheRoomFills) {
  Load("Gameplay2Multiplayer");
  // Before any frame has run the reported height is still 0; the first frame gives the bar the
  // scene's height of 40 and a width of 0.
  EXPECT_FLOAT_EQ(Hud().barSize().y, 0.0f);
  Frames(1);
  EXPECT_EQ(Hud().barSize(), Vec2(0, 40));  // the clock bar starts empty
  manager_->set_state(MatchState::Starting);
  struct Step {
    float at;
    const char* status;
    bool timerShown;
    MatchState state;
  };
  // The samples lie on both sides of the changes: READY appears between 0.4 and 0.6 s, START
  // between 1.4 and 1.6 s, and play begins between 1.9 and 2.1 s. With frames of 0.05 s, none of
  // them lands on a change itself.
  const Step steps[] = {{0.4f, "", true, MatchState::Starting},
                        {0.6f, "READY", false, MatchState::Starting},
                        {1.4f, "READY", false, MatchState::Starting},
                        {1.6f, "START", false, MatchState::Starting},
                        {1.9f, "START", false, MatchState::Starting},
                        {2.1f, "START", false, MatchState::Playing}};
  // Taken after the state is set and before the next frame, so the steps count from the moment the
  // room fills.
  const double begin = engine_->clock().time();
  for (const auto& s : steps) {
    while (engine_->clock().time() - begin < s.at) Frames(1, 0.05f);
    SCOPED_TRACE(s.at);
    EXPECT_EQ(TextOf("Canvas/Status"), s.status);
    EXPECT_EQ(manager_->state(), s.state);
    // In the last step the searching box is gone, so looking up its timer would give null.
    if (s.state != MatchState::Playing) {
      EXPECT_EQ(Find("Canvas/SearchingBox/Timer")->activeSelf(), s.timerShown);
    }
  }
  EXPECT_EQ(Find("Canvas/SearchingBox"), nullptr);  // the searching box went with the countdown
}

TEST_F(MatchTest, MatchEndCountsTheGameOnceAndReleasesTheCamera) {
  Load("Gameplay1Multiplayer");
  FollowCamera* camera = Find("Camera")->GetComponent<FollowCamera>();
  Frames(1);
  // Any object will do; the target just has to be set, or the check for its release would prove
  // nothing.
  camera->target = Find("Canvas");
  manager_->set_state(MatchState::Ended);
  // Three frames in the ended state: a count that was raised in each of them would read 3, not 1.
  Frames(3);
  EXPECT_EQ(engine_->prefs().GetInt("CountRateGame"), 1);
  EXPECT_FALSE(camera->target);
}

TEST_F(MatchTest, CountsAndCoinsAtTheIntLimitStayThereAfterAMatch) {
  // A long-lived or edited profile: the sums saturate instead of wrapping to negative.
  Load("Gameplay2", [](Preferences& p) {
    p.SetString("OfflineMode", "LevelMode");
    p.SetInt("Coin", INT32_MAX);
    p.SetInt("CountRateGame", INT32_MAX);
    p.SetInt("TypeGame", 1);
    p.SetInt("CurrentLevel1", INT32_MAX);
  });
  ASSERT_NE(Hud().levelText.get(), nullptr);
  // The label shows the stored level plus one, 2147483647 + 1, so the sum has to be made in a type
  // wider than 32 bits.
  EXPECT_EQ(Hud().levelText.get()->text, "LEVEL 2147483648");
  Player().state = PlayerState::Playing;
  // The largest count the field can hold, which is enough to reach the target even at this level
  // and so to win it.
  Player().flips = INT32_MAX;
  Frames(3);
  ASSERT_EQ(Player().state, PlayerState::Ended);
  // A win pays coins, counts the game and raises the level. All three start at the limit and have
  // to stay there.
  EXPECT_EQ(engine_->prefs().GetInt("Coin"), INT32_MAX);
  EXPECT_EQ(engine_->prefs().GetInt("CountRateGame"), INT32_MAX);
  EXPECT_EQ(engine_->prefs().GetInt("CurrentLevel1"), INT32_MAX);
}

// Two players in a room over the in-process service: each spawns its own object of the chosen
// skin at the mode's start pose, and the match starts when the room holds the size chosen in the
// menu, not before.
TEST_F(MatchTest, OnlinePlayersSpawnInTheRoomAndTheMatchStartsAtTheChosenSize) {
  std::string scene = MatchScene("Gameplay2Multiplayer");
  // The text replaced is 12 characters long and is the opening of the object list, so the room and
  // its players are placed ahead of the objects already there.
  scene.replace(scene.find("\"objects\": ["), 12, R"("objects": [
    {"name": "Room", "components": [{"type": "Matchmaking"}]},
    {"name": "Players", "components": [{"type": "NetworkView", "viewID": 2}, {"type": "RoomPlayers", "slots": 4}]},)");
  WriteScene("Gameplay2Multiplayer", scene);
  // Two players join in both rounds. With size 2 the room fills and the countdown begins; with
  // size 4 the match must keep searching.
  for (int sizeRoom : {2, 4}) {
    SCOPED_TRACE(sizeRoom);
    FakeRoomHub hub;
    // A deque does not move its elements when it grows, so the reference taken for the first peer
    // stays valid when the second is added.
    std::deque<RoomPeerEngine> peers;
    for (int i = 0; i < 2; ++i) {
      RoomPeerEngine& p = peers.emplace_back(StartRoomPeer(hub, content_.path()));
      AudioSystem::Install(*p.engine, false);
      p.engine->prefs().SetInt("TypeGame", 1);
      p.engine->prefs().SetInt("SizeRoom", sizeRoom);
      p.engine->prefs().SetInt("MainIDSkin", 2);
      p.engine->prefs().SetInt("SubIDSkin", 1);
      ASSERT_TRUE(p.engine->LoadSceneNow("Gameplay2Multiplayer"));
    }
    for (int frame = 0; frame < 30; ++frame) {
      // Messages are delivered before the frames run, so both peers act on the same state of the
      // room.
      hub.Settle();
      for (RoomPeerEngine& p : peers) p.engine->RunFrame(1.0f / 60.0f);
    }
    for (RoomPeerEngine& p : peers) {
      const MatchManager* match = p.engine->FindObjectOfType<MatchManager>();
      ASSERT_NE(match, nullptr);
      // Thirty frames are half a second, less than the two seconds of the countdown, so a full
      // room is still in Starting and not yet in Playing.
      EXPECT_EQ(match->state(), sizeRoom == 2 ? MatchState::Starting : MatchState::SearchingForPlayers);
      EXPECT_EQ(RoomPlayers::Of(*p.engine)->count(), 2);
      const ThrowObject* own = match->player();
      ASSERT_NE(own, nullptr);
      EXPECT_EQ(own->object().name(), "PlayerB");
      // Each peer also has the other's object in its scene, so the owner is compared with the
      // local actor to make sure the manager holds its own.
      EXPECT_EQ(own->GetComponent<NetworkView>()->ownerActor, p.link->localActor());
      EXPECT_EQ(own->transform().position(), Vec3(3, 4, 0));  // the skin's flipping start
    }
  }
}

// Despite its name, the method stores a score. The list has two slots, so slot 1 takes the 7,
// while 2 and -1 lie outside it and must change neither its values nor its size.
TEST_F(MatchTest, DestroyScoresAreStoredBySlot) {
  Load("Gameplay1Multiplayer");
  manager_->destroyScoresBySlot = {0, 0};
  manager_->GetScoreGameplay4(1, 7);
  manager_->GetScoreGameplay4(2, 9);
  manager_->GetScoreGameplay4(-1, 9);
  EXPECT_EQ(manager_->destroyScoresBySlot, (std::vector<int>{0, 7}));
}

}  // namespace
}  // namespace flipstick::testing
