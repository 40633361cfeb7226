#include "ads/ad_manager.h"

#include "core/saturating.h"
#include "match/game_manager_gameplay1.h"
#include "platform/app/application.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "profile/preference_keys.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
constexpr const char* kKeyword = "Game";
}

void AdManager::OnCreate() {
  // The first manager of the run stays; later scenes' copies go.
  if (!ClaimInstance()) {
    engine().Destroy(&object());
    return;
  }
  // A video loaded in an earlier run is never assumed ready.
  engine().prefs().SetString(keys::kRequestRewardAds, "");
  engine().KeepAcrossLoads(object());
}

void AdManager::OnStart() {
  if (Instance() != this) return;
  // The build's settings, or their defaults where the engine runs without them.
  const Application* app = engine().system<Application>();
  const AdsConfig settings = app ? app->config().ads : AdsConfig{};
  if (appId.empty()) appId = settings.applicationId;
  if (adUnitId.empty()) adUnitId = settings.rewardedAdUnitId;
  rewardBasedVideo_ = engine().system<RewardedVideoProvider>();
  if (!rewardBasedVideo_) {
    log::Debug("ads: no rewarded video provider in this build");
    return;
  }
  rewardBasedVideo_->Initialize(appId);
  using Kind = RewardedVideoEventKind;
  auto on = [this](Kind kind, void (AdManager::*handler)(const RewardedVideoEvent&)) {
    subscriptions_.push_back(rewardBasedVideo_->Subscribe(kind, [this, handler](const RewardedVideoEvent& e) { (this->*handler)(e); }));
  };
  on(Kind::Loaded, &AdManager::OnRewardBasedVideoAdLoaded);
  on(Kind::Opened, &AdManager::OnRewardBasedVideoAdOpening);
  on(Kind::Rewarded, &AdManager::OnRewardBasedVideoAdRewarded);
  on(Kind::FailedToLoad, &AdManager::OnRewardBasedVideoAdFailedToLoad);
  on(Kind::Closed, &AdManager::OnRewardBasedVideoAdClosed);
}

void AdManager::OnDestroy() {
  if (rewardBasedVideo_)
    for (auto id : subscriptions_) rewardBasedVideo_->Unsubscribe(id);
  subscriptions_.clear();
  rewardBasedVideo_ = nullptr;
  ReleaseInstance();
}

void AdManager::OnApplicationPause(bool paused) { isPaused = paused; }

void AdManager::OnApplicationQuit() { engine().prefs().SetString(keys::kRequestRewardAds, ""); }

void AdManager::RequestRewardAdNormal() {
  if (engine().prefs().GetString(keys::kRequestRewardAds) != "" || !rewardBasedVideo_) return;
  // No flag marks a load in flight: a second request before the answer asks again.
  rewardBasedVideo_->Load(AdRequest{{kKeyword}}, adUnitId);
}

void AdManager::ShowRewardAdNormal() {
  if (engine().prefs().GetString(keys::kRequestRewardAds) != keys::kOK) return;
  if (rewardBasedVideo_) rewardBasedVideo_->Show();
  engine().prefs().SetString(keys::kRequestRewardAds, "");
}

int AdManager::ReturnNowTimeBySecond() const {
  const LocalTime t = engine().clock().localTime();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

void AdManager::StartPause() { StartRoutine(PauseGameForRewarded()); }

void AdManager::OnRewardBasedVideoAdLoaded(const RewardedVideoEvent&) {
  engine().prefs().SetString(keys::kRequestRewardAds, keys::kOK);
  isPaused = false;
}

void AdManager::OnRewardBasedVideoAdOpening(const RewardedVideoEvent&) { isPaused = true; }

void AdManager::OnRewardBasedVideoAdRewarded(const RewardedVideoEvent&) {
  isPaused = false;
  engine().prefs().SetString(keys::kSuccessLoadAds, keys::kOK);
  StartRoutine(HandleVideoAdRewarded());
}

void AdManager::OnRewardBasedVideoAdFailedToLoad(const RewardedVideoEvent& e) {
  log::Debug("ads: rewarded video failed to load: ", e.message);
  isPaused = false;
  engine().prefs().SetString(keys::kRequestRewardAds, "");
}

void AdManager::OnRewardBasedVideoAdClosed(const RewardedVideoEvent&) {
  isPaused = false;
  if (engine().prefs().GetString(keys::kSuccessLoadAds) == keys::kOK) engine().prefs().SetString(keys::kSuccessLoadAds, "");
}

Routine AdManager::HandleVideoAdRewarded() {
  co_await WaitSeconds{1.0f};
  Preferences& prefs = engine().prefs();
  if (prefs.GetInt(keys::kVideoAdRewarded) == 0) {
    // The trial goes to the family selected now, a second after the reward.
    prefs.SetInt(keys::TimeIDTry(prefs.GetInt(keys::kMainIDSkin)), ReturnNowTimeBySecond());
    RequestRewardAdNormal();
  }
  if (prefs.GetInt(keys::kVideoAdRewarded) == 1) {
    GameManagerGameplay1* manager = GameManagerGameplay1::Instance();
    ThrowObject* player = manager ? manager->mainPlayer.get() : nullptr;
    if (player) {
      // The single share was added to "Coin" when the match ended; four more make five.
      const int c = player->coin;
      player->coin = SaturateToInt32(int64_t{5} * c);
      prefs.SetInt(keys::kCoin, SaturatingAdd(prefs.GetInt(keys::kCoin), int64_t{4} * c));
      const Ref<Text>& label =
          manager->statusNetwork == StatusNetwork::Online ? manager->coinEndGameMultiplayerText : manager->coinEndGameText;
      if (Text* t = label.get()) t->text = std::to_string(player->coin);
    }
  }
}

Routine AdManager::PauseGameForRewarded() {
  log::Debug("Inside PauseGame()");
  engine().clock().set_timeScale(0.0f);
  while (isPaused) co_await NextFrame{};
  engine().clock().set_timeScale(1.0f);
  log::Debug("Done with my pause");
}

void AdManager::Describe(TypeBuilder<AdManager>& t) {
  t.Field("appId", &AdManager::appId)
      .Field("adUnitId", &AdManager::adUnitId)
      .Field("isPaused", &AdManager::isPaused)
      .Call("RequestRewardAdNormal", &AdManager::RequestRewardAdNormal)
      .Call("ShowRewardAdNormal", &AdManager::ShowRewardAdNormal)
      .Call("StartPause", &AdManager::StartPause);
}

}  // namespace flipstick
