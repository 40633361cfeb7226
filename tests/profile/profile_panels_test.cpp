// Name entry, the tutorial overlay, graphics quality and the more-games popup.
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "menu_support.h"
#include "platform/physics/physics_system.h"
#include "platform/render/post_process.h"
#include "platform/render/quality.h"
#include "platform/window/widget_input.h"
#include "profile/menu_manager.h"
#include "profile/more_games_popup.h"
#include "core/preference_keys.h"
#include "profile/quality_setting.h"
#include "profile/swipe.h"

namespace flipstick::testing {
namespace {

// Checks the panels around the player's profile by acting on their widgets and reading back
// preferences, labels and links. The name, quality and more-games panel tests run on shipped
// scenes through MenuEngine; the tutorial and the popup's rotation use small scenes written by
// their fixtures. Progress is kept in preferences, which outlast a scene load, so several tests
// load the same scene again to see what was remembered. The quality level is shared by the whole
// process, and its fixture puts it back after each test.
const std::string kNamePanel = "Canvas/PanelEnterName";
const std::string kField = "Canvas/PanelEnterName/Card/Field";

constexpr const char* kTooShort = "TOO SHORT: USE 3 TO 12 LETTERS";
constexpr const char* kTooLong = "TOO LONG: USE 3 TO 12 LETTERS";

// Length is counted in UTF-16 units, neither bytes nor visible characters. Both limits are
// inclusive: 2 and 13 letters are refused, 3 and 12 are accepted.
TEST(NameEntry, AcceptsThreeToTwelveCodeUnitsAsTyped) {
  struct Case { std::string typed; bool accepted; const char* reason; };
  const Case cases[] = {
      {"ab", false, kTooShort}, {"abc", true, ""}, {"ABCDEFGHIJKL", true, ""}, {"ABCDEFGHIJKLM", false, kTooLong},
      {"", false, kTooShort},
      {"   ", true, ""},                      // spaces only still count
      {"ZO\xC3\x89", true, ""},               // three code units, four bytes
      {"\xF0\x9F\x98\x80", false, kTooShort},  // one emoji: two code units
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    MenuEngine m;
    ASSERT_TRUE(m.Load());
    m.Frames(1);
    m.TakePlays();
    // Set directly: the field's own limit would cut a 13th character before it got here.
    m.Get<InputField>(kField).text = c.typed;
    m.Click(kNamePanel + "/Card/Ok");
    EXPECT_EQ(!m.Shown(kNamePanel), c.accepted);
    // The name is stored exactly as typed, so three spaces stay three spaces. A refused name
    // leaves both the name and the first-run marker empty, and the panel stays open for another
    // try.
    EXPECT_EQ(m.prefs().GetString(keys::kNamePlayer), c.accepted ? c.typed : "");
    EXPECT_EQ(m.prefs().GetString(keys::kFirstPlayername), c.accepted ? "OK" : "");
    EXPECT_EQ(m.TextAt("Canvas/Profile/Name"), c.accepted ? c.typed : "");
    EXPECT_EQ(m.TakePlays().size(), c.accepted ? 1u : 0u) << "a refused name is silent";
    EXPECT_EQ(m.TextAt(kNamePanel + "/Card/Reason"), c.reason) << "but says why";
  }
}

TEST(NameEntry, TheReasonStaysUntilTheNameIsEditedAndTheFieldTakesTheTypingWhileOpen) {
  MenuEngine m;
  // Focus, caret and placeholder are checked in this test, and it is the one name test that
  // installs WidgetInput.
  WidgetInput::Install(*m.engine);
  // Keeps the name panel closed after the load, so the field starts without focus and gains it
  // only when the name button opens the panel.
  m.prefs().SetString(keys::kFirstPlayername, "OK");
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  InputField& field = m.Get<InputField>(kField);
  EXPECT_FALSE(field.focused);
  m.Click("Canvas/Profile/NameButton");
  m.Frames(1);
  EXPECT_TRUE(field.focused) << "opened ready to type, the caret showing";
  EXPECT_EQ(m.TextAt(kField + "/Placeholder"), "3 TO 12 LETTERS") << "the hint, in its own style";
  // With nothing typed the text shows only the caret; the hint has a label of its own, which goes
  // blank once the field has content.
  EXPECT_EQ(m.TextAt(kField + "/Text"), "|");
  field.Type("AB");
  m.Click(kNamePanel + "/Card/Ok");
  // Several frames pass without an edit, so a reason that was cleared by the mere passing of
  // frames would be noticed.
  m.Frames(5);
  EXPECT_EQ(m.TextAt(kNamePanel + "/Card/Reason"), kTooShort);
  EXPECT_EQ(m.TextAt(kField + "/Placeholder"), "");
  // Type replaces the content and does not add to it: after AB this leaves ABC, not ABABC, and ABC
  // is the name stored at the end.
  field.Type("ABC");
  m.Frames(1);
  EXPECT_EQ(m.TextAt(kNamePanel + "/Card/Reason"), "") << "edited: the reason goes";
  m.Click(kNamePanel + "/Card/Ok");
  EXPECT_FALSE(m.Shown(kNamePanel));
  EXPECT_FALSE(field.focused) << "a hidden field takes no typing";
  EXPECT_EQ(m.prefs().GetString(keys::kNamePlayer), "ABC");
}

TEST(NameEntry, TheFieldStopsAtTwelveCharacters) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  // Sixteen letters go in and the first twelve stay. This is the field's own limit, separate from
  // the length check behind the Ok button.
  m.Get<InputField>(kField).Type("ABCDEFGHIJKLMNOP");
  EXPECT_EQ(m.Get<InputField>(kField).text, "ABCDEFGHIJKL");
}

TEST(NameEntry, CancellingTheFirstRunGivesAGeneratedNameAndLaterKeepsIt) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  m.Click(kNamePanel + "/Card/Cancel");
  EXPECT_FALSE(m.Shown(kNamePanel));
  const std::string name = m.prefs().GetString(keys::kNamePlayer);
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // The prefix is seven characters long, which is where the digits are then cut off.
  ASSERT_EQ(name.rfind("PLAYER#", 0), 0u) << name;
  const std::string digits = name.substr(7);
  // The next line reads the first digit, so an empty string has to stop the test here.
  ASSERT_FALSE(digits.empty());
  // A lone 0 is a valid number; any longer one must not begin with 0. With the upper bound below,
  // the range is 0 to 99999.
  EXPECT_TRUE(digits == "0" || digits[0] != '0') << "no leading zeros: " << name;
  EXPECT_LT(std::stol(digits), 100000);
  EXPECT_EQ(m.TextAt("Canvas/Profile/Name"), name);
  EXPECT_EQ(m.prefs().GetString(keys::kFirstPlayername), "OK");

  // A rename opened from the name button stays open, and cancelling keeps the name.
  m.Click("Canvas/Profile/NameButton");
  // The first-run marker is stored by now. Running a few frames shows that the panel is not closed
  // again just because a name already exists.
  m.Frames(3);
  ASSERT_TRUE(m.Shown(kNamePanel));
  m.Click(kNamePanel + "/Card/Cancel");
  EXPECT_EQ(m.prefs().GetString(keys::kNamePlayer), name);
}

TEST(NameEntry, ARenameAfterARelaunchStaysOpen) {
  MenuEngine m;
  // Here the marker is there before the scene loads, whereas the previous test gained it during
  // the same visit. Renaming has to work from both starting points.
  m.prefs().SetString(keys::kFirstPlayername, "OK");
  m.prefs().SetString(keys::kNamePlayer, "OLD");
  ASSERT_TRUE(m.Load());
  m.Frames(2);
  EXPECT_FALSE(m.Shown(kNamePanel));
  m.Click("Canvas/Profile/NameButton");
  m.Frames(3);
  ASSERT_TRUE(m.Shown(kNamePanel));
  m.Get<InputField>(kField).Type("NEWNAME");
  m.Click(kNamePanel + "/Card/Ok");
  EXPECT_EQ(m.prefs().GetString(keys::kNamePlayer), "NEWNAME");
  EXPECT_EQ(m.TextAt("Canvas/Profile/Name"), "NEWNAME");
}

// The overlay over a match, with a swipe reader standing in for the thrown object.
class TutorialTest : public EngineTest {
 protected:
  // The scene holds the overlay and, outside the canvas, an object that reads swipes. It is
  // written here but not loaded, so each test decides when the overlay first appears.
  void SetUp() override {
    WriteBuildList({"Play"});
    WriteScene("Play", R"({"objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}], "children": [
        {"name": "Tutorial", "components": [{"type": "WidgetRect"}, {"type": "Image"}, {"type": "Tutorial"}]}]},
      {"name": "Reader", "components": [{"type": "Swipe"}]}]})");
    StartEngine();
  }
  // Dismissing removes the object instead of hiding it, so being found at all is the test.
  bool Shown() { return engine_->Find("Canvas/Tutorial") != nullptr; }
  // The press is handled within the one frame, but the release is only queued and waits for the
  // next. A caller can thus look at the state while the finger is still down.
  void Press() {
    engine_->input().QueuePointer(PointerPhase::Down, {540, 300});
    Frames(1);
    engine_->input().QueuePointer(PointerPhase::Up, {540, 300});
  }
};

TEST_F(TutorialTest, TheFirstFreePressDismissesItForGoodAndStillStartsTheGesture) {
  ASSERT_TRUE(engine_->LoadSceneNow("Play"));
  Frames(2);
  ASSERT_TRUE(Shown());
  // A press the game does not get (a video is on screen) teaches nothing.
  int video;
  // The address serves only as a token for who holds the input, and the same one has to be given
  // to Release. The frame before Release delivers the queued finger-up, so both halves of the
  // press fall within the capture.
  engine_->input().Capture(&video);
  Press();
  Frames(1);
  engine_->input().Release(&video);
  Frames(1);
  EXPECT_TRUE(Shown());
  EXPECT_EQ(engine_->prefs().GetString(keys::kFirstTutorial), "");

  Press();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(engine_->prefs().GetString(keys::kFirstTutorial), "OK");
  // Read before the queued release has run: the same press that removed the overlay has already
  // reached the swipe reader.
  EXPECT_TRUE(engine_->Find("Reader")->GetComponent<Swipe>()->tap) << "the dismissing press is not consumed";

  ASSERT_TRUE(engine_->LoadSceneNow("Play"));
  Frames(1);
  EXPECT_FALSE(Shown()) << "gone before its first frame once seen";
}

// ---------------------------------------------------------------- quality

class SettingQualityTest : public ::testing::Test {
 protected:
  // The level lives outside the engine, so without this the last level set here would carry over
  // into whichever test runs next.
  void TearDown() override { Quality::SetLevel(Quality::kDefaultLevel); }
  std::string Flags() {
    const PostProcessProfile& p = m_.Get<PostProcessProfile>("Main Camera");
    std::string out;
    // The order is depth of field, color grading, bloom, vignette. So xx.. means that the first
    // two are on and the last two off.
    for (bool on : {p.depthOfField.active, p.colorGrading.active, p.bloom.active, p.vignette.active}) out += on ? 'x' : '.';
    return out;
  }
  const std::string& Name() { return m_.TextAt("Canvas/PanelSetting/Card/Quality/Label"); }
  // The button's meter: 'x' for a lit mark, '.' for a dim one.
  std::string Marks() {
    std::string out;
    for (int i = 0; i < Quality::count(); ++i)
      out += m_.Get<Image>("Canvas/PanelSetting/Card/Quality/Mark" + std::to_string(i)).color.a == 1.0f ? 'x' : '.';
    return out;
  }
  MenuEngine m_;
};

TEST_F(SettingQualityTest, TheFirstRunStartsAtLevelTwoAndTheButtonCyclesLevelsAndEffects) {
  ASSERT_TRUE(m_.Load());
  m_.Frames(1);
  EXPECT_EQ(m_.prefs().GetInt(keys::kQualityGraphic), 2);
  EXPECT_EQ(Quality::level(), 2);
  EXPECT_EQ(Quality::targetFrameRate(), QualitySetting::kTargetFrameRate);
  EXPECT_EQ(Name(), Quality::names()[2]);
  EXPECT_EQ(Flags(), "....");
  MenuManager::Instance()->PanelSetting();
  struct Step { int level; const char* flags; };
  // Starting from level 2, five presses pass the top level 5 and come round to 1. The effects are
  // added one after another from level 3, with bloom and vignette arriving together at 5, and all
  // go off at the wrap to 0.
  const Step steps[] = {{3, "x..."}, {4, "xx.."}, {5, "xxxx"}, {0, "...."}, {1, "...."}};
  // The steps above and the meter check below are written for six levels, so another count has to
  // stop the test first.
  ASSERT_EQ(Quality::count(), 6);
  for (const Step& s : steps) {
    m_.TakePlays();
    m_.Click("Canvas/PanelSetting/Card/Quality");
    EXPECT_EQ(m_.prefs().GetInt(keys::kQualityGraphic), s.level);
    EXPECT_EQ(Quality::level(), s.level);
    EXPECT_EQ(Name(), Quality::names()[static_cast<size_t>(s.level)]);
    EXPECT_EQ(Flags(), s.flags) << "level " << s.level;
    // A level lights one mark more than its number: level 3 gives four lit and two dim, xxxx.. in
    // the meter.
    EXPECT_EQ(Marks(), std::string(static_cast<size_t>(s.level + 1), 'x') + std::string(static_cast<size_t>(5 - s.level), '.'));
    EXPECT_EQ(m_.TakePlays(), std::vector<std::string>{"click_right"});
  }
}

TEST_F(SettingQualityTest, TheStoredLevelIsAppliedWhenTheSceneLoads) {
  m_.prefs().SetString(keys::kFirstQualityGraphic, "OK");
  m_.prefs().SetInt(keys::kQualityGraphic, 4);
  ASSERT_TRUE(m_.Load());
  m_.Frames(1);
  EXPECT_EQ(Quality::level(), 4);
  EXPECT_EQ(Flags(), "xx..");
  // Above the effect table the flags keep the previous level's state.
  QualitySetting::ApplyEffects(7, {&m_.Get<PostProcessProfile>("Main Camera")});
  // Level 7 has no row in the effect table, so the flags still show what level 4 switched on
  // during the load.
  EXPECT_EQ(Flags(), "xx..");
}

// Every shipped scene applies the stored level as it loads (as a scene opened directly does),
// and every gameplay camera has the profile whose effects the levels switch.
TEST_F(SettingQualityTest, EveryShippedSceneAppliesTheStoredLevel) {
  // This test also loads the gameplay scenes, so physics is installed before the first of them.
  // The other quality tests load only the menu and do without it.
  InstallPhysics(*m_.engine);
  struct Case { int level; const char* flags; };
  for (const char* scene : {"Splash", "Menu", "Gameplay1", "Gameplay2", "Gameplay3", "Gameplay4", "PhysicsLab"}) {
    for (const Case& c : {Case{0, "...."}, Case{3, "x..."}, Case{4, "xx.."}, Case{5, "xxxx"}, Case{2, "...."}}) {
      SCOPED_TRACE(std::string(scene) + " at level " + std::to_string(c.level));
      m_.prefs().SetString(keys::kFirstQualityGraphic, "OK");
      m_.prefs().SetInt(keys::kQualityGraphic, c.level);
      // Level 1 is not among the cases, so a match after the load can only come from the scene
      // applying the stored level, not from a value left by the previous pass.
      Quality::SetLevel(1);
      ASSERT_TRUE(m_.Load(scene));
      m_.Frames(1);
      EXPECT_EQ(Quality::level(), c.level);
      const bool gameplay = std::string(scene).rfind("Gameplay", 0) == 0;
      // Flags throws if the main camera has no effect profile, so it is read for the menu and the
      // gameplay scenes only. For the others the level alone is checked.
      if (gameplay || std::string(scene) == "Menu") {
        EXPECT_EQ(Flags(), c.flags);
      }
    }
  }
}

// ---------------------------------------------------------------- more-games popup

class PopupTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Popup"});
    std::string names, covers;
    for (int i = 0; i < 20; ++i) {
      // The first entry gets no comma, which gives "GAME 0", "GAME 1" and so on as the body of a
      // JSON array. The number in each name and cover lets Show tell which entry was used.
      names += (i ? ", \"" : "\"") + std::string("GAME ") + std::to_string(i) + "\"";
      covers += (i ? ", \"" : "\"") + std::string("cover") + std::to_string(i) + "\"";
    }
    WriteScene("Popup", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}],
      "children": [
        {"name": "Cover", "components": [{"type": "WidgetRect"}, {"type": "Image"}]},
        {"name": "Name", "components": [{"type": "WidgetRect"}, {"type": "Text"}]},
        {"name": "Link", "components": [{"type": "WidgetRect"}, {"type": "Button"}]},
        {"name": "Popup", "components": [{"type": "WidgetRect"}, {"type": "MoreGamesPopup", "listNameGame": [)" +
                              names + R"(], "listCover": [)" + covers +
                              R"(], "coverImage": "Canvas/Cover", "nameGameText": "Canvas/Name",
                               "buttonLinkToStore": "Canvas/Link"}]}]}]})");
    StartEngine();
    Application::Install(*engine_, AppConfig{}, [this](const std::string& url) {
      links_.push_back(url);
      return true;
    });
  }
  // Loads the popup scene once and returns the game it showed.
  int Show() {
    // Show returns a value, so it needs EXPECT here: a failing ASSERT returns nothing and compiles
    // only in void functions.
    EXPECT_TRUE(engine_->LoadSceneNow("Popup"));
    Frames(1);
    // The popup is looked up again after each load because every load brings a new one. Its index
    // is then checked against the name and the cover, so all three must agree on one game.
    const int shown = engine_->Find("Canvas/Popup")->GetComponent<MoreGamesPopup>()->shownGame();
    EXPECT_EQ(engine_->Find("Canvas/Name")->GetComponent<Text>()->text, "GAME " + std::to_string(shown));
    EXPECT_EQ(engine_->Find("Canvas/Cover")->GetComponent<Image>()->picture, "cover" + std::to_string(shown));
    return shown;
  }
  std::vector<std::string> links_;
};

TEST_F(PopupTest, RotatesThroughTheGamesSkippingEighteen) {
  std::vector<int> shown;
  for (int i = 0; i < 22; ++i) shown.push_back(Show());
  // A fresh profile begins at 19, runs from 0 to 17, passes over 18 and returns to 19. That makes
  // a cycle of 19 games, so the 22 loads reach three entries into the second round.
  const std::vector<int> expected{19, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 0, 1};
  EXPECT_EQ(shown, expected);
}

TEST_F(PopupTest, TheLinkOpensTheGameThisPopupShowed) {
  engine_->prefs().SetString(keys::kFirstIDGamePopupAds, "OK");
  engine_->prefs().SetInt(keys::kIDGamePopupAds, 6);
  ASSERT_EQ(Show(), 6);
  // The stored index now says 12 while the popup on screen still shows 6. The link has to follow
  // the game the popup remembers, not the preference.
  engine_->prefs().SetInt(keys::kIDGamePopupAds, 12);  // the rotation moves on
  engine_->Find("Canvas/Link")->GetComponent<Button>()->Click();
  EXPECT_EQ(links_, std::vector<std::string>{AppConfig{}.storeLinks[6]});
}

TEST_F(PopupTest, AStoredIndexOutsideTheTableRestartsTheRotation) {
  engine_->prefs().SetString(keys::kFirstIDGamePopupAds, "OK");
  engine_->prefs().SetInt(keys::kIDGamePopupAds, 57);
  EXPECT_EQ(Show(), 0);
  // The second load shows that the 57 was replaced by a valid position and not just ignored for
  // one showing.
  EXPECT_EQ(Show(), 1);
}

// The shipped panel: tile i, the popup's entry i and store link i are one game, with a cover of
// its own that is really in the pictures folder.
TEST(MoreGamesPanel, TilesAndThePopupShowTheSameTwentyGamesInStoreLinkOrder) {
  MenuEngine m;
  // Keeps the name panel out of the way, as a first run would open it over the menu.
  m.prefs().SetString(keys::kFirstPlayername, "OK");
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  m.Click("Canvas/MoreGames");
  m.Frames(1);
  m.links.clear();
  const MoreGamesPopup& popup = m.Get<MoreGamesPopup>("Canvas/PanelMoreGames/Card/Featured");
  // Both sizes are settled before the loop, which indexes the two lists up to 19.
  ASSERT_EQ(popup.listCover.size(), 20u);
  ASSERT_EQ(popup.listNameGame.size(), 20u);
  std::set<std::string> covers;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const std::string tile = "Canvas/PanelMoreGames/Card/Game" + std::to_string(i);
    const std::string& picture = m.Get<Image>(tile).picture;
    EXPECT_EQ(picture, popup.listCover[i]);
    EXPECT_EQ(m.TextAt(tile + "/Label"), popup.listNameGame[i]);
    // The scene names a picture without folder or extension, so both are added here. A misspelled
    // name would pass the comparison of tile and popup but be caught by this one.
    EXPECT_TRUE(std::filesystem::is_regular_file(ShippedContentDir() / "pictures" / (picture + ".png"))) << picture;
    covers.insert(picture);
    m.Click(tile);
  }
  // A set drops repeats, so its size reaches 20 only if no two tiles share a cover.
  EXPECT_EQ(covers.size(), 20u) << "every game has its own cover";
  // Each tile was clicked once in order, so comparing the whole lists checks the count, the order
  // and each target together.
  EXPECT_EQ(m.links, AppConfig{}.storeLinks) << "tile i opens store link i";
}

}  // namespace
}  // namespace flipstick::testing
