// The shipped menu scene: first-run profile, labels, mode cycling, the rate prompt, the exit
// prompt, fades and scene entry, store links and the skin buttons.
#include <cstdint>
#include <gtest/gtest.h>

#include "platform/content/content_library.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"
#include "profile/sound_manager.h"
#include "menu_support.h"

namespace flipstick::testing {
namespace {

// Drives the shipped menu from outside: preferences are written, the scene is loaded, frames run,
// and then labels, stored keys, recorded clips and opened links are read back. Where the menu must
// start from a stored state, the preferences go in before Load, because the menu takes up its
// profile while it starts. Input queued on the engine takes effect on the next frame, so a Frames
// call follows it before anything is checked. The entry tests at the end use a small build of
// their own instead, where a switch of scene can be watched frame by frame.
const std::string kModeName = "Canvas/ModeButton/Name", kModeNumber = "Canvas/ModeButton/Number";
const std::string kModeName2 = "Canvas/PanelModeGame/Card/ModeBadge/Name", kModeNumber2 = "Canvas/PanelModeGame/Card/ModeBadge/Number";
// This pair sits on the level panel. TextAt finds widgets by path without asking whether they are
// visible, so the labels can be compared while their panel is closed.
const std::string kModeName3 = "Canvas/PanelSelectLevel/Card/ModeName", kModeNumber3 = "Canvas/PanelSelectLevel/Card/ModeNumber";

// The first argument is the rating and the second the last change. A change of zero still takes a
// plus sign, so the bracket is present for a player without a match.
TEST(MenuLabels, RatingShowsTheChangeWithItsSign) {
  EXPECT_EQ(EloLabel(1010, 10), "ELO: 1010[+10]");
  EXPECT_EQ(EloLabel(997, -3), "ELO: 997[-3]");
  EXPECT_EQ(EloLabel(1000, 0), "ELO: 1000[+0]");
  // The argument is in seconds: 525 is 8 * 60 + 45, hence 8:45. Seconds are padded to two digits
  // and minutes are not, so 9 gives 0:09.
  EXPECT_EQ(TrialCountdownLabel(525), "8:45");
  EXPECT_EQ(TrialCountdownLabel(600), "10:00");
  EXPECT_EQ(TrialCountdownLabel(9), "0:09");
}

TEST(MenuStart, AFreshInstallGetsItsFirstRunProfile) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(2);
  Preferences& p = m.prefs();
  EXPECT_EQ(p.GetInt(keys::kElo), 1000);
  EXPECT_EQ(p.GetString(keys::Skin(0)), "OK");
  // The first entry of each of the three modes is marked as owned, so whichever mode is chosen has
  // something to play.
  for (int mode = 0; mode < 3; ++mode) EXPECT_EQ(p.GetString(keys::LevelMode(mode, 0)), "OK") << mode;
  EXPECT_EQ(p.GetInt(keys::kTypeGame), 0);
  EXPECT_EQ(p.GetInt(keys::kQualityGraphic), 2);
  EXPECT_EQ(p.GetInt(keys::kIDGamePopupAds), 0) << "the popup is only filled when its panel opens";

  EXPECT_EQ(m.TextAt(kModeName), "RACING");
  EXPECT_EQ(m.TextAt(kModeNumber), "1");
  EXPECT_EQ(m.TextAt(kModeName2), "RACING");
  EXPECT_EQ(m.TextAt("Canvas/Profile/Elo"), "ELO: 1000[+0]");
  EXPECT_EQ(m.TextAt("Canvas/Coins/Value"), "0");
  EXPECT_TRUE(m.Shown("Canvas/PanelEnterName"));
  EXPECT_FALSE(m.Shown("Canvas/PanelRateGame"));
  // Find returning null means the object is absent altogether. Shown would also be false for one
  // that is merely hidden, which is a weaker check.
  EXPECT_EQ(m.engine->Find("Canvas/Tutorial"), nullptr) << "the first tap here lands on the name panel";
  // Family 0 is owned: the start button, never the buy button.
  EXPECT_TRUE(m.Shown("Canvas/ButtonStart"));
  EXPECT_FALSE(m.Shown("Canvas/ButtonBuy"));
  EXPECT_FALSE(m.Get<Button>("Canvas/ButtonTry").interactable);
}

TEST(MenuStart, AReturningPlayerSeesTheStoredProfile) {
  MenuEngine m;
  Preferences& p = m.prefs();
  // The first-run markers go in together with the values, so the profile looks like one that has
  // been through its first run. The point is that loading leaves 997, -3 and 420 as they are and
  // puts no defaults over them.
  p.SetString(keys::kFirstElo, "OK");
  p.SetInt(keys::kElo, 997);
  p.SetInt(keys::kResultElo, -3);
  p.SetInt(keys::kCoin, 420);
  p.SetString(keys::kNamePlayer, "ZOE");
  p.SetString(keys::kFirstPlayername, "OK");
  p.SetString(keys::kFirstTutorial, "OK");
  p.SetInt(keys::kTypeGame, 1);
  ASSERT_TRUE(m.Load());
  m.Frames(2);
  EXPECT_EQ(m.TextAt("Canvas/Profile/Elo"), "ELO: 997[-3]");
  EXPECT_EQ(m.TextAt("Canvas/Profile/Name"), "ZOE");
  EXPECT_EQ(m.TextAt("Canvas/Coins/Value"), "420");
  EXPECT_FALSE(m.Shown("Canvas/PanelEnterName"));
  // Entering the menu spells mode 1 short, on every pair: the level panel names its mode too.
  for (const auto& [name, number] : {std::pair{kModeName, kModeNumber}, {kModeName2, kModeNumber2}, {kModeName3, kModeNumber3}}) {
    EXPECT_EQ(m.TextAt(name), "FLIPING") << name;
    EXPECT_EQ(m.TextAt(number), "2") << number;
  }
}

TEST(MenuModes, TheModeButtonCyclesAndUpdatesEveryLabelPair) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  // Empties the record of anything played while the scene came up, so the first step below sees
  // its own click alone.
  m.TakePlays();
  struct Step { int stored; const char* name; const char* number; };
  // Starting from mode 0, the clicks store 1, 2, 0 and 1; the fourth shows that cycling carries on
  // after the wrap. The number on the label is the stored mode plus one. Mode 1 has the long
  // spelling here, unlike the label written on entry, so the two strings are not interchangeable.
  const Step steps[] = {{1, "FLIPPING", "2"}, {2, "DESTROY", "3"}, {0, "RACING", "1"}, {1, "FLIPPING", "2"}};
  for (const Step& s : steps) {
    m.Click("Canvas/ModeButton");
    EXPECT_EQ(m.prefs().GetInt(keys::kTypeGame), s.stored);
    for (const auto& [name, number] : {std::pair{kModeName, kModeNumber}, {kModeName2, kModeNumber2}, {kModeName3, kModeNumber3}}) {
      EXPECT_EQ(m.TextAt(name), s.name) << name;
      EXPECT_EQ(m.TextAt(number), s.number) << number;
    }
    // TakePlays clears as it reads, so each pass proves exactly one click sound for one press.
    EXPECT_EQ(m.TakePlays(), std::vector<std::string>{"click_right"});
  }
}

TEST(MenuModes, AModeStoredAtTheIntLimitWrapsToRacingLikeAnyModePastDestroy) {
  MenuEngine m;
  // Adding one to INT32_MAX overflows a signed int, which is undefined in C++. The stored mode
  // therefore has to be compared with the last one before it is incremented.
  m.prefs().SetInt(keys::kTypeGame, INT32_MAX);
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  m.Click("Canvas/ModeButton");
  EXPECT_EQ(m.prefs().GetInt(keys::kTypeGame), 0);
  EXPECT_EQ(m.TextAt(kModeName), "RACING");
}

TEST(MenuRatePrompt, ShowsAfterSixMatchesUntilRatedOrRefused) {
  struct Case { int count; const char* rated; bool shown; int countAfter; };
  // Six is a lower bound, not an exact match: 5 is left to go on counting, while 6 and 11 both
  // open the prompt and reset the count to 0. With a stored OK even 9 opens nothing, and the count
  // stays as it was.
  const Case cases[] = {{5, "", false, 5}, {6, "", true, 0}, {11, "", true, 0}, {9, "OK", false, 9}};
  for (const Case& c : cases) {
    MenuEngine m;
    m.prefs().SetInt(keys::kCountRateGame, c.count);
    m.prefs().SetString(keys::kRateGame, c.rated);
    ASSERT_TRUE(m.Load());
    m.Frames(1);
    EXPECT_EQ(m.Shown("Canvas/PanelRateGame"), c.shown) << c.count;
    EXPECT_EQ(m.prefs().GetInt(keys::kCountRateGame), c.countAfter) << c.count;
  }
}

TEST(MenuRatePrompt, EachAnswerClosesThePromptAndOnlyLaterAsksAgain) {
  struct Case { const char* button; const char* rated; size_t links; };
  // Rate and Never both store OK and so end the asking, but only Rate opens the store page. Later
  // stores nothing; since showing the prompt has already reset the count, it has to reach six
  // again first.
  const Case cases[] = {{"Rate", "OK", 1}, {"Never", "OK", 0}, {"Later", "", 0}};
  for (const Case& c : cases) {
    MenuEngine m;
    m.prefs().SetInt(keys::kCountRateGame, 6);
    ASSERT_TRUE(m.Load());
    m.Frames(1);
    // Click checks that the button is visible and interactable and then calls it directly. No
    // pointer position is involved, so a panel drawn above it could not swallow the press.
    m.Click(std::string("Canvas/PanelRateGame/Card/") + c.button);
    EXPECT_FALSE(m.Shown("Canvas/PanelRateGame")) << c.button;
    EXPECT_EQ(m.prefs().GetString(keys::kRateGame), c.rated) << c.button;
    // Stops the test on a wrong count, because links[0] below must not be read from an empty list.
    ASSERT_EQ(m.links.size(), c.links) << c.button;
    if (c.links) {
      EXPECT_EQ(m.links[0], AppConfig{}.storePage);
    }
  }
}

TEST(MenuBackKey, OpensTheExitPromptOnce) {
  MenuEngine m;
  // Without this marker the name panel would be open, and the first back key would close that
  // instead of raising the exit prompt.
  m.prefs().SetString(keys::kFirstPlayername, keys::kOK);
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  m.TakePlays();
  m.engine->input().QueueBack();
  m.Frames(1);
  EXPECT_TRUE(m.Shown("Canvas/PanelExitGame"));
  EXPECT_EQ(m.TakePlays(), std::vector<std::string>{"click_right"});
  m.engine->input().QueueBack();
  m.Frames(1);
  EXPECT_FALSE(m.Shown("Canvas/PanelExitGame")) << "a second back key closes the prompt";
  EXPECT_FALSE(m.engine->quitRequested());
  // The prompt is raised again for each answer: No only closes it, and after one more back key Yes
  // sets the quit request. Until then quitRequested has to stay false.
  m.engine->input().QueueBack();
  m.Frames(1);
  m.Click("Canvas/PanelExitGame/Card/No");
  EXPECT_FALSE(m.Shown("Canvas/PanelExitGame"));
  EXPECT_FALSE(m.engine->quitRequested());
  m.engine->input().QueueBack();
  m.Frames(1);
  m.Click("Canvas/PanelExitGame/Card/Yes");
  EXPECT_TRUE(m.engine->quitRequested());
}

// With a popup up, back closes it (the one on top first) and never stacks the quit prompt on it.
TEST(MenuBackKey, ClosesTheTopmostPopupInsteadOfAskingToQuit) {
  const std::vector<std::string> popups = {"Canvas/PanelSetting", "Canvas/PanelMoreGames", "Canvas/PanelModeGame",
                                           "Canvas/PanelSelectLevel", "Canvas/PanelRateGame", "Canvas/PanelRanking",
                                           "Canvas/PanelEnterName"};
  for (const std::string& popup : popups) {
    SCOPED_TRACE(popup);
    MenuEngine m;
    // The first run opens on the name panel, which back closes as its cancel button does:
    // with a default name. The other popups are opened over a returning player's menu.
    const bool firstRun = popup == "Canvas/PanelEnterName";
    // A new engine is built for each popup, so this marker decides afresh whether the run opens on
    // the name panel. The assertion after the first frame confirms that starting point before back
    // is tried.
    if (!firstRun) m.prefs().SetString(keys::kFirstPlayername, keys::kOK);
    ASSERT_TRUE(m.Load());
    m.Frames(1);
    ASSERT_EQ(m.Shown("Canvas/PanelEnterName"), firstRun);
    // Activates the panel directly, without its menu button, so the test does not depend on how
    // each popup is reached. For the name panel this changes nothing, as it is already open.
    m.At(popup).SetActive(true);
    m.Frames(1);
    m.TakePlays();
    m.engine->input().QueueBack();
    m.Frames(1);
    EXPECT_FALSE(m.Shown(popup));
    EXPECT_FALSE(m.Shown("Canvas/PanelExitGame"));
    EXPECT_EQ(m.TakePlays(), std::vector<std::string>{"click_right"});
    if (firstRun) {
      EXPECT_FALSE(m.prefs().GetString(keys::kNamePlayer).empty());
    }
    // The bare menu again: now back asks.
    m.engine->input().QueueBack();
    // The same key now has the other meaning, which shows that the popup was really gone and had
    // not just lost its visibility for a frame.
    m.Frames(1);
    EXPECT_TRUE(m.Shown("Canvas/PanelExitGame"));
  }
  // Two popups: the later one (drawn on top) goes first.
  MenuEngine m;
  m.prefs().SetString(keys::kFirstPlayername, keys::kOK);
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  m.At("Canvas/PanelModeGame").SetActive(true);
  m.At("Canvas/PanelSelectLevel").SetActive(true);
  m.engine->input().QueueBack();
  m.Frames(1);
  // One back key takes away one popup: the mode panel below stays open and the exit prompt stays
  // closed.
  EXPECT_FALSE(m.Shown("Canvas/PanelSelectLevel"));
  EXPECT_TRUE(m.Shown("Canvas/PanelModeGame"));
  EXPECT_FALSE(m.Shown("Canvas/PanelExitGame"));
}

TEST(MenuSound, TheSwitchReachesTheRunsManagerOnEveryVisit) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  // The manager from the first visit survives the load, while the buttons belong to the newly
  // loaded scene. The switch must therefore act on the surviving instance and not on the copy that
  // came with the scene.
  ASSERT_TRUE(m.Load());  // the second visit's copy of the manager removes itself
  m.Frames(1);
  SoundManager* sound = SoundManager::Instance();
  ASSERT_NE(sound, nullptr);
  // The panel has to be open first, since Click refuses a button that is not shown.
  MenuManager::Instance()->PanelSetting();
  // The side in force is drawn full, the other faded; both can be pressed.
  auto looks = [&] {
    // A frame runs before the reading, so the menu has had an update since the last click. The
    // pair is SoundOn then SoundOff, so (false, true) means that sound is on.
    m.Frames(1);
    return std::pair{m.Get<Button>("Canvas/PanelSetting/Card/SoundOn").looksDisabled(),
                     m.Get<Button>("Canvas/PanelSetting/Card/SoundOff").looksDisabled()};
  };
  EXPECT_EQ(looks(), std::pair(false, true));
  m.Click("Canvas/PanelSetting/Card/SoundOff");
  EXPECT_TRUE(sound->muted());
  EXPECT_EQ(looks(), std::pair(true, false));
  m.Click("Canvas/PanelSetting/Card/SoundOn");
  EXPECT_FALSE(sound->muted());
  EXPECT_EQ(looks(), std::pair(false, true));
}

// RANK opens the player's own records, read afresh from the profile at every opening.
TEST(MenuRanking, RankOpensThePlayersRecords) {
  MenuEngine m;
  Preferences& p = m.prefs();
  p.SetString(keys::kFirstPlayername, keys::kOK);
  // The values are chosen to show the rounding: 42.7 becomes 42M with the fraction dropped, and
  // 75.5 seconds becomes 01:15. Minutes are padded here, unlike in the trial countdown.
  p.SetFloat(keys::kBestDistance, 42.7f);
  p.SetInt(keys::kBestScore, 17);
  p.SetFloat(keys::kBestTime, 75.5f);
  p.SetInt(keys::kBestScoreGameplay4, 9);
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  EXPECT_FALSE(m.Shown("Canvas/PanelRanking"));
  m.TakePlays();
  m.Click("Canvas/Ranking");
  EXPECT_TRUE(m.Shown("Canvas/PanelRanking"));
  EXPECT_EQ(m.TakePlays(), std::vector<std::string>{"click_right"});
  const std::string row = "Canvas/PanelRanking/Card/";
  EXPECT_EQ(m.TextAt(row + "Distance/Value"), "42M");
  EXPECT_EQ(m.TextAt(row + "Flips/Value"), "17");
  EXPECT_EQ(m.TextAt(row + "Time/Value"), "01:15");
  EXPECT_EQ(m.TextAt(row + "Score/Value"), "9");
  EXPECT_EQ(m.TextAt(row + "Rating/Value"), "1000") << "the first run's rating";
  m.Click(row + "Close");
  EXPECT_FALSE(m.Shown("Canvas/PanelRanking"));
  p.SetInt(keys::kElo, 1012);
  p.SetFloat(keys::kBestDistance, 0.0f);
  // No frame runs between this click and the readings, so the rows must be filled by the opening
  // itself and not by a later update.
  m.Click("Canvas/Ranking");
  EXPECT_EQ(m.TextAt(row + "Rating/Value"), "1012");
  EXPECT_EQ(m.TextAt(row + "Distance/Value"), "0M");
}

TEST(MenuStoreLinks, OpenTheTableEntryAndAlwaysClick) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  MenuManager& menu = *MenuManager::Instance();
  m.TakePlays();
  // 0 and 19 are the two ends of the table, while -1 and 20 lie just outside it. The outer two
  // open nothing but still click, hence two links and four sounds.
  for (int id : {0, 19, -1, 20}) menu.LinkToStore(id);
  EXPECT_EQ(m.links, (std::vector<std::string>{AppConfig{}.storeLinks[0], AppConfig{}.storeLinks[19]}));
  EXPECT_EQ(m.TakePlays().size(), 4u);
}

TEST(MenuFade, FadesInOnTheUnscaledClockWhateverTheTimeScale) {
  MenuEngine m;
  // On the scaled clock a factor of zero would let no time pass, and the cover would stay black.
  // Loading the menu also has to set the factor back to 1.
  m.engine->clock().set_timeScale(0.0f);  // as a paused gameplay scene leaves it
  ASSERT_TRUE(m.Load());
  m.Frames(1, 0.25f);
  EXPECT_EQ(m.engine->clock().timeScale(), 1.0f);
  Image& cover = m.Get<Image>("Canvas/Transition");
  EXPECT_TRUE(cover.enabled());
  EXPECT_EQ(cover.color.a, 1.0f);
  // The first frame left the cover at full alpha; from here on each quarter second takes off 0.25.
  // One frame gives 0.75, three more give 0, and the image is switched off on the frame after
  // that.
  m.Frames(1, 0.25f);
  EXPECT_NEAR(cover.color.a, 0.75f, 1e-4f);
  EXPECT_EQ(cover.color.r, 0.0f);
  m.Frames(3, 0.25f);
  EXPECT_EQ(cover.color.a, 0.0f);
  m.Frames(1, 0.25f);
  EXPECT_FALSE(cover.enabled());
}

// A small build: the menu controller and its cover, and one offline and one online scene.
class MenuEntryTest : public EngineTest {
 protected:
  void SetUp() override {
    // The scenes named here decide what the menu can enter: mode 1 offline and mode 0 online. The
    // files and the list are written before StartEngine.
    WriteBuildList({"Menu", "Gameplay2", "Gameplay1Multiplayer"});
    WriteScene("Menu", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
        {"name": "Cover", "components": [{"type": "WidgetRect"}, {"type": "Image"}]}]},
      {"name": "Menu", "components": [{"type": "MenuManager", "fadeOverlay": "Canvas/Cover"}]}]})");
    WriteScene("Gameplay2", R"({"objects": []})");
    WriteScene("Gameplay1Multiplayer", R"({"objects": []})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("Menu"));
    Frames(80);  // past the fade-in
    // Both pointers lead into the Menu scene, so the tests use them only while that scene is
    // active.
    menu_ = MenuManager::Instance();
    cover_ = engine_->Find("Canvas/Cover")->GetComponent<Image>();
  }
  MenuManager* menu_ = nullptr;
  Image* cover_ = nullptr;
};

TEST_F(MenuEntryTest, OfflineEntryFadesToBlackThenLoadsTheModesScene) {
  engine_->prefs().SetInt(keys::kTypeGame, 1);
  menu_->PanelEndlessMode();
  EXPECT_EQ(engine_->prefs().GetString(keys::kOfflineMode), "EndlessMode");
  EXPECT_TRUE(cover_->enabled());
  // The cover is switched on while still clear, so the fade out starts without a flash of black.
  // Unlike the fade in, its first frame already counts: two quarter seconds give 0.5 and four give
  // 1.
  EXPECT_EQ(cover_->color.a, 0.0f);
  Frames(2, 0.25f);
  EXPECT_NEAR(cover_->color.a, 0.5f, 1e-4f);
  Frames(2, 0.25f);
  EXPECT_EQ(cover_->color.a, 1.0f);
  EXPECT_EQ(engine_->activeScene().name(), "Menu") << "the load comes on the frame after full black";
  Frames(1, 0.25f);
  EXPECT_EQ(engine_->activeScene().name(), "Gameplay2");
}

TEST_F(MenuEntryTest, OnlineEntryStoresTheRoomSize) {
  menu_->EnterGameplayOnline(4);
  EXPECT_EQ(engine_->prefs().GetInt(keys::kSizeRoom), 4);
  // Four quarter-second frames reach full black and the fifth does the load. The mode was left at
  // racing, which leads to the first multiplayer scene.
  Frames(5, 0.25f);
  EXPECT_EQ(engine_->activeScene().name(), "Gameplay1Multiplayer");
}

TEST_F(MenuEntryTest, AModeWithoutASceneInThisBuildStaysInTheMenu) {
  // Racing offline is not in this build; neither is a mode number outside 0..2.
  for (int mode : {0, 7}) {
    engine_->prefs().SetInt(keys::kTypeGame, mode);
    menu_->EnterGameplayOffline();
    // Six frames are one more than a successful entry needs, so a load that was merely late would
    // show up here.
    Frames(6, 0.25f);
    EXPECT_EQ(engine_->activeScene().name(), "Menu") << mode;
    EXPECT_FALSE(cover_->enabled()) << "no fade to a black screen that never ends";
  }
  engine_->prefs().SetInt(keys::kTypeGame, 2);
  menu_->EnterGameplayOnline(6);
  // The room size is stored even though mode 2 has no online scene in this build and the menu
  // stays where it is.
  EXPECT_EQ(engine_->prefs().GetInt(keys::kSizeRoom), 6);
  Frames(6, 0.25f);
  EXPECT_EQ(engine_->activeScene().name(), "Menu");
}

}  // namespace
}  // namespace flipstick::testing
