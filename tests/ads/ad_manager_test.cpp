// AdManager and NeedsVideoButton over the house-ads provider, in small headless scenes: the
// run-wide instance, readiness and the "RequestRewardAds" key it keeps writing, the two reward
// paths and their preference writes, early closing, and the buttons that follow readiness.
#include <gtest/gtest.h>

#include "ads/ad_manager.h"
#include "ads/needs_video_button.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "platform/ads/house_ads.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "core/preference_keys.h"
#include "support/engine_fixture.h"
#include "throw/throw_object.h"

namespace flipstick::testing {
namespace {

constexpr const char* kRewardButton = R"({
  "name": "Canvas", "components": [{"type": "Canvas"}, {"type": "WidgetRect"}],
  "children": [{"name": "Reward", "components": [
    {"type": "WidgetRect"}, {"type": "Image"}, {"type": "Button"}, {"type": "NeedsVideoButton"}]}]})";

class AdManagerTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Boot", "Next"});
    WriteScene("Boot", std::string(R"({"objects": [{"name": "Ads", "components": [{"type": "AdManager"}]}, )") +
                           kRewardButton + "]}");
    WriteScene("Next", std::string(R"({"objects": [{"name": "Ads", "components": [{"type": "AdManager"}]}, )") +
                           kRewardButton + "]}");
    StartEngine();
  }
  // Installs the provider (as main() does) and loads the first scene.
  void Boot(HouseAdsConfig config = {0.5f, 0.0f}) {
    HouseAdCreative creative;
    creative.name = "test";
    creative.title = "TEST";
    creative.duration = 5.0f;
    provider_ = &HouseAdsProvider::Install(*engine_, config, {creative});
    ASSERT_TRUE(engine_->LoadSceneNow("Boot"));
    Frames(1);
    ads_ = AdManager::Instance();
    ASSERT_NE(ads_, nullptr);
  }
  void Play(double seconds) {
    const double until = engine_->clock().unscaledTime() + seconds - 1e-6;
    while (engine_->clock().unscaledTime() < until) engine_->RunFrame(0.1f);
  }
  const std::string& Pref(std::string_view key) { return engine_->prefs().GetString(key); }
  bool ButtonEnabled() { return engine_->Find("Canvas/Reward")->GetComponent<Button>()->interactable; }
  // Requests, waits for the load and shows a skin trial's video (or `show`'s); the video is on
  // screen afterwards.
  void RequestAndShow(const std::function<void()>& show = {}) {
    ads_->RequestRewardAdNormal();
    Play(0.6);
    ASSERT_EQ(Pref(keys::kRequestRewardAds), "OK");
    ASSERT_TRUE(ads_->videoReady());
    if (show)
      show();
    else
      ads_->ShowSkinTrialVideo();
    ASSERT_TRUE(provider_->showing());
    Frames(1, 0.1f);
  }
  // Watches to the end of the countdown (the reward is reported), without closing.
  void WatchToTheEnd() { Play(provider_->remaining() + 0.1); }

  HouseAdsProvider* provider_ = nullptr;
  AdManager* ads_ = nullptr;
};

TEST_F(AdManagerTest, TheFirstManagerClearsTheReadyFlagAndOutlivesSceneLoads) {
  engine_->prefs().SetString(keys::kRequestRewardAds, "OK");  // left over from an earlier run
  Boot();
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");
  EXPECT_EQ(&ads_->object().scene(), &engine_->persistentScene());
  EXPECT_EQ(ads_->rewardBasedVideo(), provider_);

  engine_->prefs().SetString(keys::kRequestRewardAds, "OK");
  ASSERT_TRUE(engine_->LoadSceneNow("Next"));
  Frames(2);
  // The copy in the new scene went away without touching the flag.
  EXPECT_EQ(AdManager::Instance(), ads_);
  std::vector<AdManager*> all;
  engine_->FindObjectsOfType(all, true);
  EXPECT_EQ(all, std::vector<AdManager*>{ads_});
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "OK");
}

TEST_F(AdManagerTest, ReadinessFollowsLoadShowFailureAndQuit) {
  Boot();
  Frames(1);
  EXPECT_FALSE(ButtonEnabled());

  ads_->ShowSkinTrialVideo();  // nothing ready: nothing happens
  EXPECT_FALSE(provider_->showing());

  ads_->RequestRewardAdNormal();
  EXPECT_TRUE(provider_->loading());
  Play(0.4);
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");  // a load in flight sets no flag
  Play(0.2);
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "OK");
  EXPECT_TRUE(ButtonEnabled());
  ads_->RequestRewardAdNormal();  // one is ready: no new load
  EXPECT_FALSE(provider_->loading());

  ads_->ShowSkinTrialVideo();
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");
  EXPECT_FALSE(ads_->videoReady());
  Frames(1, 0.1f);
  EXPECT_TRUE(ads_->paused());
  EXPECT_FALSE(ButtonEnabled());
  provider_->Close();
  Frames(1, 0.1f);
  EXPECT_FALSE(ads_->paused());

  // A failed load leaves no video ready.
  provider_->set_config({0.5f, 1.0f});
  ads_->RequestRewardAdNormal();
  Frames(1, 0.1f);
  EXPECT_FALSE(ButtonEnabled());
  Play(0.5);
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");
  EXPECT_FALSE(ButtonEnabled());
  EXPECT_FALSE(provider_->IsLoaded());

  // Application pause follows into isPaused; quitting clears the flag.
  engine_->SendApplicationPause(true);
  EXPECT_TRUE(ads_->paused());
  engine_->SendApplicationPause(false);
  EXPECT_FALSE(ads_->paused());
  engine_->prefs().SetString(keys::kRequestRewardAds, "OK");
  engine_->SendApplicationQuit();
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");
}

TEST_F(AdManagerTest, ATrialRewardStartsTheTrialOfTheFamilySelectedOneSecondLater) {
  Boot();
  engine_->clock().OverrideLocalTime(10 * 3600 + 20 * 60 + 30);
  engine_->prefs().SetInt(keys::kVideoAdRewarded, 0);
  engine_->prefs().SetInt(keys::kMainIDSkin, 2);
  RequestAndShow();
  WatchToTheEnd();
  EXPECT_EQ(Pref(keys::kSuccessLoadAds), "OK");
  engine_->prefs().SetInt(keys::kMainIDSkin, 5);  // the player swipes on before the reward lands
  Play(0.8);
  EXPECT_EQ(engine_->prefs().GetInt(keys::TimeIDTry(5)), 0);
  Play(0.3);
  const int now = engine_->clock().localTime().SecondsOfDay();
  EXPECT_NEAR(engine_->prefs().GetInt(keys::TimeIDTry(5)), now, 1);
  EXPECT_GT(now, 10 * 3600 + 20 * 60 + 30);
  EXPECT_EQ(engine_->prefs().GetInt(keys::TimeIDTry(2)), 0);
  EXPECT_EQ(ads_->ReturnNowTimeBySecond(), now);
  EXPECT_TRUE(provider_->loading());  // the next video is on its way
  EXPECT_EQ(engine_->prefs().GetInt(keys::kCoin), 0);

  provider_->Close();
  Frames(1, 0.1f);
  EXPECT_EQ(Pref(keys::kSuccessLoadAds), "");
}

TEST_F(AdManagerTest, ClosingBeforeTheEndGrantsNothing) {
  Boot();
  engine_->prefs().SetInt(keys::kVideoAdRewarded, 0);
  engine_->prefs().SetInt(keys::kCoin, 40);
  RequestAndShow();
  Play(3.0);
  engine_->Find("HouseAd/Skip")->GetComponent<Button>()->Click();
  Play(3.0);
  EXPECT_EQ(Pref(keys::kSuccessLoadAds), "");
  EXPECT_EQ(engine_->prefs().GetInt(keys::TimeIDTry(0)), 0);
  EXPECT_EQ(engine_->prefs().GetInt(keys::kCoin), 40);
  EXPECT_FALSE(provider_->loading());
  EXPECT_FALSE(ads_->paused());
}

// A match manager that has ended a play worth `coins`, without running its own steps.
MatchManager& EndedMatch(Engine& engine, bool online, int coins) {
  Object& o = engine.activeScene().CreateObject("GameManager");
  const bool held = engine.HoldCreation(true);
  auto* gm = static_cast<MatchManager*>(o.AttachComponent(std::make_unique<MatchManager>()));
  auto* hud = static_cast<MatchHud*>(o.AttachComponent(std::make_unique<MatchHud>()));
  gm->set_enabled(false);
  Write(*gm, "online", online);
  for (auto [name, label] : {std::pair{"CoinOffline", &hud->endCoinsText}, std::pair{"CoinOnline", &hud->onlineEndCoinsText}}) {
    Object& text = engine.activeScene().CreateObject(name);
    *label = static_cast<Text*>(text.AttachComponent(std::make_unique<Text>()));
  }
  Write(*gm, "coins", coins);
  engine.HoldCreation(held);
  engine.Create(*gm);
  engine.Create(*hud);
  return *gm;
}

TEST_F(AdManagerTest, ACoinsRewardPaysFourMoreSharesAndShowsFiveOnTheRightLabel) {
  struct Case { const char* what; bool manager; bool online; int coin; std::string offlineLabel, onlineLabel; };
  const Case cases[] = {
      {"offline", true, false, 128, "35", ""},
      {"online", true, true, 128, "", "35"},
      {"no match manager", false, false, 100, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Boot();
    engine_->prefs().SetInt(keys::kCoin, 100);
    MatchManager* gm = c.manager ? &EndedMatch(*engine_, c.online, 7) : nullptr;
    RequestAndShow([&] {
      if (gm)
        gm->WatchAdsX5Coin();
      else
        ads_->ShowRewarded(RewardKind::FiveTimesCoins, {});
    });
    EXPECT_EQ(engine_->prefs().GetInt(keys::kVideoAdRewarded), 1);
    WatchToTheEnd();
    Play(1.1);
    EXPECT_EQ(engine_->prefs().GetInt(keys::kCoin), c.coin);
    EXPECT_EQ(engine_->prefs().GetInt(keys::TimeIDTry(0)), 0);
    EXPECT_FALSE(provider_->loading());  // the next scene start asks for the next video
    if (gm) {
      const MatchHud* hud = gm->GetComponent<MatchHud>();
      EXPECT_EQ(gm->coins(), 35);
      EXPECT_EQ(hud->endCoinsText->text, c.offlineLabel);
      EXPECT_EQ(hud->onlineEndCoinsText->text, c.onlineLabel);
    }
    engine_.reset();
  }
}

TEST_F(AdManagerTest, WithoutAProviderNothingLoads) {
  ASSERT_TRUE(engine_->LoadSceneNow("Boot"));
  Frames(2);
  AdManager* ads = AdManager::Instance();
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(ads->rewardBasedVideo(), nullptr);
  ads->RequestRewardAdNormal();
  Frames(5);
  EXPECT_EQ(Pref(keys::kRequestRewardAds), "");
  EXPECT_FALSE(ButtonEnabled());
}

}  // namespace
}  // namespace flipstick::testing

namespace flipstick::testing {
namespace {

TEST_F(AdManagerTest, TheEndPanelButtonAsksForTheCoinsVideoAndIsPaidFiveTimes) {
  Boot();
  engine_->prefs().SetInt(keys::kCoin, 10);  // the match's single share of 7 is already in
  MatchManager& gm = EndedMatch(*engine_, false, 7);
  ads_->RequestRewardAdNormal();
  Play(0.6);
  gm.WatchAdsX5Coin();
  EXPECT_EQ(engine_->prefs().GetInt(keys::kVideoAdRewarded), 1);
  ASSERT_TRUE(provider_->showing());
  WatchToTheEnd();
  Play(1.1);
  EXPECT_EQ(engine_->prefs().GetInt(keys::kCoin), 10 + 4 * 7);
  EXPECT_EQ(gm.GetComponent<MatchHud>()->endCoinsText->text, "35");
}

}  // namespace
}  // namespace flipstick::testing
