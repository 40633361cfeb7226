// The menu's level grid and skin carousel on the shipped menu scene: pages of unlocked levels,
// browsing families and colours by swipe and button, prices, buying and trials.
#include <cstdint>
#include <gtest/gtest.h>

#include "menu_support.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"
#include "profile/level_grid.h"
#include "platform/effects/effects.h"
#include "platform/effects/widget_tween.h"
#include "platform/render/mesh_renderer.h"
#include "throw/template_data.h"

namespace flipstick::testing {
namespace {

const std::string kGrid = "Canvas/PanelSelectLevel/Card/Levels/Level";
const std::string kNext = "Canvas/PanelSelectLevel/Card/Next", kPrevious = "Canvas/PanelSelectLevel/Card/Previous";

class LevelGridTest : public ::testing::Test {
 protected:
  void Open(int mode, int unlocked, int current) {
    m_->prefs().SetInt(keys::kTypeGame, mode);
    for (int i = 0; i < unlocked; ++i) m_->prefs().SetString(keys::LevelMode(mode, i), "OK");
    m_->prefs().SetInt(keys::CurrentLevel(mode), current);
    ASSERT_TRUE(m_->Load());
    m_->Frames(1);
    MenuManager::Instance()->PanelLevelMode();
    m_->Frames(1);
  }
  std::string Labels() {
    std::string out;
    for (int k = 0; k < 9; ++k) out += (k ? " " : "") + m_->TextAt(kGrid + std::to_string(k) + "/Number");
    return out;
  }
  // One character per entry: 'o' pressable, '.' locked.
  std::string Pressable() {
    std::string out;
    for (int k = 0; k < 9; ++k) out += m_->Get<Button>(kGrid + std::to_string(k) + "/Button").interactable ? 'o' : '.';
    return out;
  }
  // One character per entry: 'L' where the lock shows.
  std::string Locks() {
    std::string out;
    for (int k = 0; k < 9; ++k) out += m_->Shown(kGrid + std::to_string(k) + "/Lock") ? 'L' : '-';
    return out;
  }
  bool NextOn() { return m_->Get<Button>(kNext).interactable; }
  bool PreviousOn() { return m_->Get<Button>(kPrevious).interactable; }
  std::unique_ptr<MenuEngine> m_ = std::make_unique<MenuEngine>();
};

TEST_F(LevelGridTest, OpensOnThePageOfTheCurrentLevel) {
  struct Case { int unlocked, current; const char* labels; const char* pressable; bool next, previous; };
  const Case cases[] = {
      {1, 0, "1 2 3 4 5 6 7 8 9", "o........", false, false},            // a fresh mode
      {9, 7, "1 2 3 4 5 6 7 8 9", "ooooooooo", true, false},             // index 7 still opens page 0
      {9, 8, "10 11 12 13 14 15 16 17 18", ".........", false, true},    // index 8 opens page 1
      {13, 12, "10 11 12 13 14 15 16 17 18", "oooo.....", false, true},
      {20, 17, "19 20 21 22 23 24 25 26 27", "oo.......", false, true},  // maxPage 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.unlocked) + " unlocked, current " + std::to_string(c.current));
    m_ = std::make_unique<MenuEngine>();
    Open(1, c.unlocked, c.current);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(Pressable(), c.pressable);
    std::string locks = c.pressable;  // a lock on every entry that cannot be pressed
    for (char& k : locks) k = k == 'o' ? '-' : 'L';
    EXPECT_EQ(Locks(), locks);
    EXPECT_EQ(NextOn(), c.next);
    EXPECT_EQ(PreviousOn(), c.previous);
    // The panel names the mode its levels belong to (spelt as the menu spells it on entry).
    EXPECT_EQ(m_->TextAt("Canvas/PanelSelectLevel/Card/ModeName"), "FLIPING");
    EXPECT_EQ(m_->TextAt("Canvas/PanelSelectLevel/Card/ModeNumber"), "2");
  }
}

TEST_F(LevelGridTest, AStoredLevelAtEitherLimitOpensAPagePastTheGrid) {
  for (const int current : {INT32_MAX, INT32_MAX - 1, INT32_MIN}) {
    SCOPED_TRACE(current);
    m_ = std::make_unique<MenuEngine>();
    Open(1, 20, current);
    EXPECT_EQ(Pressable(), ".........");
    EXPECT_EQ(Labels().find('-'), current < 0 ? 0u : std::string::npos) << Labels();
  }
}

TEST_F(LevelGridTest, PagesStepWithinTheUnlockedRange) {
  Open(0, 18, 0);  // 18 unlocked: maxPage 2, a page of locked levels 19..27 after two nexts
  m_->Click(kNext);
  EXPECT_EQ(Labels(), "10 11 12 13 14 15 16 17 18");
  EXPECT_EQ(Pressable(), "ooooooooo");
  EXPECT_TRUE(PreviousOn());
  m_->Click(kNext);
  EXPECT_EQ(Labels(), "19 20 21 22 23 24 25 26 27");
  EXPECT_EQ(Pressable(), ".........");
  EXPECT_FALSE(NextOn());
  MenuManager::Instance()->selectLevel->ButtonNext();  // clamped at the last page
  EXPECT_EQ(Labels(), "19 20 21 22 23 24 25 26 27");
  m_->TakePlays();
  m_->Click(kPrevious);
  m_->Click(kPrevious);
  EXPECT_EQ(Labels(), "1 2 3 4 5 6 7 8 9");
  EXPECT_FALSE(PreviousOn());
  EXPECT_TRUE(m_->TakePlays().empty()) << "page buttons play no click";
}

TEST_F(LevelGridTest, ALevelButtonPlaysTheLevelItShowedWhenBuilt) {
  Open(2, 12, 0);
  m_->Click(kNext);
  LevelGrid& grid = *MenuManager::Instance()->selectLevel;
  grid.page = 0;  // moved without a rebuild
  m_->TakePlays();
  m_->Click(kGrid + "2/Button");  // shows 12
  EXPECT_EQ(m_->prefs().GetInt(keys::CurrentLevel(2)), 11);
  // Entering the destroy scene: not in this build yet, so the menu stays, but the click plays.
  EXPECT_EQ(m_->TakePlays(), std::vector<std::string>{"click_right"});
  EXPECT_EQ(m_->prefs().GetString(keys::kOfflineMode), "LevelMode");
}

TEST_F(LevelGridTest, AModeChangeRebuildsFromTheNewModesKeys) {
  m_->prefs().SetString(keys::LevelMode(1, 1), "OK");
  m_->prefs().SetInt(keys::CurrentLevel(1), 1);
  Open(0, 10, 9);  // racing: page 1
  EXPECT_EQ(Labels(), "10 11 12 13 14 15 16 17 18");
  MenuManager::Instance()->ChangeTypeGame();  // flipping: two levels, current index 1
  EXPECT_EQ(Labels(), "1 2 3 4 5 6 7 8 9");
  EXPECT_EQ(Pressable(), "oo.......");
  EXPECT_FALSE(NextOn());
  EXPECT_FALSE(PreviousOn());
}

// ---------------------------------------------------------------- skins

const std::string kFamily = "SkinPreview/Turntable/Family";
constexpr int kFamilies = 15;

class SkinTest : public ::testing::Test {
 protected:
  void Start() {
    m_->prefs().SetString(keys::kFirstTutorial, "OK");
    ASSERT_TRUE(m_->Load());
    m_->Frames(2);
  }
  int Family() { return m_->prefs().GetInt(keys::kMainIDSkin); }
  int Variant() { return m_->prefs().GetInt(keys::kSubIDSkin); }
  // Exactly the stored family and, inside it, the stored variant are shown.
  void ExpectShown() {
    for (int f = 0; f < kFamilies; ++f) {
      const std::string path = kFamily + std::to_string(f);
      ASSERT_EQ(m_->At(path).activeSelf(), f == Family()) << path;
      if (f != Family()) continue;
      const auto& variants = m_->At(path).transform().children();
      for (size_t v = 0; v < variants.size(); ++v)
        EXPECT_EQ(variants[v]->object().activeSelf(), static_cast<int>(v) == Variant()) << path << " variant " << v;
    }
  }
  const std::string& BuyLabel() { return m_->TextAt("Canvas/ButtonBuy/Label"); }
  const std::string& TryLabel() { return m_->TextAt("Canvas/ButtonTry/Label"); }
  bool TryOn() { return m_->Get<Button>("Canvas/ButtonTry").interactable; }
  std::unique_ptr<MenuEngine> m_ = std::make_unique<MenuEngine>();
};

TEST_F(SkinTest, TheStoredSelectionIsShownAtStart) {
  m_->prefs().SetInt(keys::kMainIDSkin, 5);
  m_->prefs().SetInt(keys::kSubIDSkin, 2);
  Start();
  ExpectShown();
}

TEST_F(SkinTest, SwipesBrowseFamiliesWrappingAtBothEndsAndResetTheColour) {
  Start();
  m_->Swipe({700, 1200}, {400, 1200});  // left from family 0: the last family
  EXPECT_EQ(Family(), kFamilies - 1);
  ExpectShown();
  m_->Click("Canvas/ButtonColor");
  EXPECT_EQ(Variant(), 1);
  m_->Swipe({400, 1200}, {700, 1200});  // right from the last: family 0, first colour
  EXPECT_EQ(Family(), 0);
  EXPECT_EQ(Variant(), 0);
  ExpectShown();
  m_->Swipe({400, 1200}, {700, 1200});
  EXPECT_EQ(Family(), 1);
  // A short drag and an upward drag browse nothing.
  m_->Swipe({400, 1200}, {414, 1200});
  m_->Swipe({400, 1200}, {420, 1500});
  EXPECT_EQ(Family(), 1);
}

TEST_F(SkinTest, TheColourButtonStepsThroughTheFamilysVariants) {
  Start();
  const size_t variants = m_->At(kFamily + "0").transform().childCount();
  ASSERT_GE(variants, 2u);
  for (size_t step = 1; step <= variants; ++step) {
    m_->Click("Canvas/ButtonColor");
    EXPECT_EQ(Variant(), static_cast<int>(step % variants));
    ExpectShown();
  }
}

TEST_F(SkinTest, EachFamilyShowsItsOwnPriceOnTheBuyButton) {
  Start();
  int previous = -1;
  for (int f = 1; f < kFamilies; ++f) {
    m_->Swipe({400, 1200}, {700, 1200});
    m_->Frames(1);  // a newly shown price component writes on its first frame
    ASSERT_EQ(Family(), f);
    ASSERT_TRUE(m_->Shown("Canvas/ButtonBuy")) << f;
    const int price = std::stoi(BuyLabel());
    EXPECT_GT(price, previous) << "prices rise with the family";
    // The economy is tuned to these ends: about eleven minutes of play for the cheapest skin,
    // nearly three hours for the dearest.
    if (f == 1) EXPECT_EQ(price, 100);
    if (f == kFamilies - 1) EXPECT_EQ(price, 1500);
    previous = price;
  }
}

TEST_F(SkinTest, BuyingNeedsTheFullPrice) {
  Start();
  m_->Swipe({400, 1200}, {700, 1200});
  m_->Frames(1);
  const int price = std::stoi(BuyLabel());
  m_->prefs().SetInt(keys::kCoin, price - 1);
  m_->TakePlays();
  m_->Click("Canvas/ButtonBuy");
  EXPECT_EQ(m_->TakePlays(), std::vector<std::string>{"click_wrong"});
  EXPECT_EQ(m_->prefs().GetInt(keys::kCoin), price - 1);
  EXPECT_EQ(m_->prefs().GetString(keys::Skin(1)), "");

  m_->prefs().SetInt(keys::kCoin, price);
  m_->Click("Canvas/ButtonBuy");
  EXPECT_EQ(m_->TakePlays(), std::vector<std::string>{"click_right"});
  EXPECT_EQ(m_->prefs().GetInt(keys::kCoin), 0);
  EXPECT_EQ(m_->TextAt("Canvas/Coins/Value"), "0");
  EXPECT_EQ(m_->prefs().GetString(keys::Skin(1)), "OK");
  m_->Frames(1);
  EXPECT_FALSE(m_->Shown("Canvas/ButtonBuy"));
  EXPECT_TRUE(m_->Shown("Canvas/ButtonStart"));
}

TEST_F(SkinTest, ABuyLabelThatIsNotAPriceSellsNothing) {
  Start();
  m_->Swipe({400, 1200}, {700, 1200});
  m_->Frames(1);
  m_->prefs().SetInt(keys::kCoin, 100000);
  m_->Get<Text>("Canvas/ButtonBuy/Label").text = "SOLD OUT";
  MenuManager::Instance()->ButtonBuy();
  EXPECT_EQ(m_->prefs().GetString(keys::Skin(1)), "");
  EXPECT_EQ(m_->prefs().GetInt(keys::kCoin), 100000);
}

TEST_F(SkinTest, TheSkinButtonsFollowOwnershipVideosAndTrials) {
  struct Case {
    const char* what;
    bool owned, videoReady;
    int tryStart;  // "TimeIDTry" of the previewed family
    int now;       // local seconds of the day
    bool buy, start, tryOn;
    const char* tryLabel;
    int tryStartAfter;
    bool trialShown;  // the try button cannot be pressed but reads as active, with its caption
  };
  constexpr int kNoon = 12 * 3600;
  const Case cases[] = {
      {"owned", true, true, -1, kNoon, false, true, false, "TRY", -1, false},
      {"locked, video ready", false, true, -1, kNoon, true, false, true, "TRY", -1, false},
      {"locked, no video", false, false, -1, kNoon, true, false, false, "TRY", -1, false},
      // The first look ends the would-be trial; the next frame enables the try button.
      {"never tried, at noon", false, true, 0, kNoon, true, false, true, "TRY", -1, false},
      {"never tried, just after midnight", false, true, 0, 5 * 60, false, true, false, "5:00", 0, true},
      {"trial running", false, true, kNoon, kNoon + 75, false, true, false, "8:45", kNoon, true},
      {"trial over", false, true, kNoon, kNoon + 600, true, false, true, "TRY", -1, false},
      {"trial across midnight", false, true, 86400 - 300, 10, true, false, true, "TRY", -1, false},
      // A start no day has (a damaged profile) is a trial long over, never an overflow.
      {"start at the lowest int", false, true, INT32_MIN, kNoon, true, false, true, "TRY", -1, false},
      {"start at the highest int", false, true, INT32_MAX, kNoon, true, false, true, "TRY", -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_ = std::make_unique<MenuEngine>();
    if (c.videoReady) m_->InstallVideos();
    m_->prefs().SetInt(keys::kMainIDSkin, 3);
    if (c.owned) m_->prefs().SetString(keys::Skin(3), "OK");
    m_->prefs().SetInt(keys::TimeIDTry(3), c.tryStart);
    m_->engine->clock().OverrideLocalTime(c.now);
    Start();
    m_->Frames(2);
    EXPECT_EQ(m_->Shown("Canvas/ButtonBuy"), c.buy);
    EXPECT_EQ(m_->Shown("Canvas/ButtonStart"), c.start);
    EXPECT_EQ(TryOn(), c.tryOn);
    EXPECT_EQ(TryLabel(), c.tryLabel);
    EXPECT_EQ(m_->prefs().GetInt(keys::TimeIDTry(3)), c.tryStartAfter);
    // Drawn faded exactly when it cannot be pressed and no trial runs.
    EXPECT_EQ(m_->Get<Button>("Canvas/ButtonTry").looksDisabled(), !c.tryOn && !c.trialShown);
    EXPECT_EQ(m_->TextAt("Canvas/ButtonTry/Video"), c.trialShown ? "TRIAL LEFT" : "WATCH A VIDEO");
  }
}

TEST_F(SkinTest, ABuyTheCoinsDoNotCoverLooksDisabledSaysWhatIsMissingAndShakesTheCounter) {
  Effects::Install(*m_->engine);  // frames are drawn: the counter's shake runs
  Start();
  m_->Swipe({400, 1200}, {700, 1200});
  m_->Frames(1);
  const int price = std::stoi(BuyLabel());
  const WidgetTween& shake = m_->Get<WidgetTween>("Canvas/Coins");
  const Vec2 rest = m_->Get<WidgetRect>("Canvas/Coins").anchoredPosition;
  struct Case {
    int coins;
    bool looksDisabled;
    std::string caption;
  };
  for (const Case& c : {Case{price - 40, true, "NEED 40 MORE"}, Case{0, true, "NEED " + std::to_string(price) + " MORE"},
                        Case{price, false, "BUY"}, Case{price + 500, false, "BUY"}}) {
    SCOPED_TRACE(c.coins);
    m_->prefs().SetInt(keys::kCoin, c.coins);
    m_->Frames(1);
    const Button& buy = m_->Get<Button>("Canvas/ButtonBuy");
    EXPECT_EQ(buy.looksDisabled(), c.looksDisabled);
    EXPECT_TRUE(buy.interactable) << "pressing it still explains itself";
    EXPECT_EQ(m_->TextAt("Canvas/ButtonBuy/Buy"), c.caption);
  }

  m_->prefs().SetInt(keys::kCoin, price - 1);
  m_->Frames(1);
  m_->TakePlays();
  m_->Click("Canvas/ButtonBuy");
  EXPECT_EQ(m_->TakePlays(), std::vector<std::string>{"click_wrong"});
  // The counter is drawn swinging sideways, then settles back exactly; its layout never moves.
  EXPECT_TRUE(shake.playing());
  float farthest = 0.0f;
  for (int frame = 0; frame < 20; ++frame) {
    m_->Frames(1);
    EXPECT_EQ(shake.look().offset.y, 0.0f);
    farthest = std::max(farthest, std::abs(shake.look().offset.x));
  }
  EXPECT_GT(farthest, 5.0f);
  m_->Frames(30);
  EXPECT_FALSE(shake.playing());
  EXPECT_EQ(shake.look(), TweenLook{});
  EXPECT_EQ(m_->Get<WidgetRect>("Canvas/Coins").anchoredPosition, rest);
  EXPECT_EQ(m_->prefs().GetString(keys::Skin(1)), "");
}

TEST_F(SkinTest, TheArrowButtonsBrowseLikeSwipes) {
  Start();
  m_->Click("Canvas/ArrowLeft");
  EXPECT_EQ(Family(), kFamilies - 1);
  ExpectShown();
  m_->Click("Canvas/ButtonColor");
  m_->Click("Canvas/ArrowRight");
  EXPECT_EQ(Family(), 0);
  EXPECT_EQ(Variant(), 0);
  m_->Click("Canvas/ArrowRight");
  EXPECT_EQ(Family(), 1);
  ExpectShown();
}

TEST_F(SkinTest, TheTryButtonAsksForATrialVideo) {
  Start();
  m_->prefs().SetInt(keys::kVideoAdRewarded, 1);
  MenuManager::Instance()->ButtonTry();
  EXPECT_EQ(m_->prefs().GetInt(keys::kVideoAdRewarded), 0);
}

}  // namespace
}  // namespace flipstick::testing

namespace flipstick::testing {
namespace {

// The carousel must offer what the gameplay scenes build: the skin list's families, each with
// its colour variants in order, each looking like its player template's model. After a skin
// template changes, scripts/make_menu.py writes the menu again.
TEST(SkinPreview, MatchesThePlayerTemplatesOfTheSkinList) {
  MenuEngine m;
  ASSERT_TRUE(m.Load());
  m.Frames(1);
  Object* list = m.engine->Instantiate("SkinList", Vec3(0.0f), kIdentityRotation);
  ASSERT_NE(list, nullptr);
  const SkinFamilies* skins = list->GetComponent<SkinFamilies>();
  ASSERT_NE(skins, nullptr);
  for (int f = 0; f < 15; ++f) {
    const std::vector<std::string>& templates = *skins->Family(f);
    Object& family = m.At("SkinPreview/Turntable/Family" + std::to_string(f));
    ASSERT_EQ(family.transform().childCount(), templates.size()) << "family " << f;
    for (size_t v = 0; v < templates.size(); ++v) {
      Object* player = m.engine->Instantiate(templates[v], Vec3(0.0f, -50.0f, 0.0f), kIdentityRotation);
      ASSERT_NE(player, nullptr) << templates[v];
      std::vector<MeshRenderer*> shown, built;
      family.transform().GetChild(v)->object().GetComponentsInChildren(shown, true);
      player->transform().Find("Model")->object().GetComponentsInChildren(built, true);
      ASSERT_EQ(shown.size(), built.size()) << templates[v];
      for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->color, built[i]->color) << templates[v] << " part " << i;
        // Compared as content writes them: the preview's hidden copies build no mesh yet.
        const TypeInfo* type = m.engine->types().Of(*shown[i]);
        for (const char* field : {"mesh", "parts", "shading"})
          EXPECT_EQ(type->Field(field)->encode(*shown[i]), type->Field(field)->encode(*built[i]))
              << templates[v] << " part " << i << " " << field;
      }
      m.engine->Destroy(player);
    }
  }
}

}  // namespace
}  // namespace flipstick::testing
