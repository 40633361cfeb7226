/*
 * Runs rewarded videos for the whole game from one object that survives scene loads. A request
 * leads to a Loaded event, which marks a video ready; ShowRewarded then stores what to pay and
 * shows it, and the Rewarded event starts a routine that pays one second later. The provider's
 * events drive the ready, paused and rewarded flags, and preferences mirror part of that state.
 * Without a provider nothing becomes ready, so requests and shows end early.
 */
#include "ads/ad_manager.h"

#include "core/preference_keys.h"
#include "platform/app/application.h"
#include "platform/content/component_types.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"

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
  SetReady(false);
  engine().KeepAcrossLoads(object());
}

void AdManager::OnStart() {
  // A copy that failed to claim the instance must not subscribe, or events would be handled twice.
  if (Instance() != this) return;
  // The build's settings, or their defaults where the engine runs without them.
  const Application* app = engine().system<Application>();
  const AdsConfig settings = app ? app->config().ads : AdsConfig{};
  // Ids already set on the component win over the build's settings.
  if (appId.empty()) appId = settings.applicationId;
  if (adUnitId.empty()) adUnitId = settings.rewardedAdUnitId;
  rewardBasedVideo_ = engine().system<RewardedVideoProvider>();
  if (!rewardBasedVideo_) {
    log::Debug("ads: no rewarded video provider in this build");
    return;
  }
  rewardBasedVideo_->Initialize(appId);
  using Kind = RewardedVideoEventKind;
  // Binds a member function to one event kind and keeps the subscription id. The callbacks hold
  // `this`, so OnDestroy must unsubscribe them before the object goes.
  auto on = [this](Kind kind, void (AdManager::*handler)(const RewardedVideoEvent&)) {
    subscriptions_.push_back(rewardBasedVideo_->Subscribe(kind, [this, handler](const RewardedVideoEvent& e) { (this->*handler)(e); }));
  };
  on(Kind::Loaded, &AdManager::OnLoaded);
  on(Kind::Opened, &AdManager::OnOpened);
  on(Kind::Rewarded, &AdManager::OnRewarded);
  on(Kind::FailedToLoad, &AdManager::OnFailedToLoad);
  on(Kind::Closed, &AdManager::OnClosed);
}

void AdManager::OnDestroy() {
  if (rewardBasedVideo_)
    for (auto id : subscriptions_) rewardBasedVideo_->Unsubscribe(id);
  subscriptions_.clear();
  rewardBasedVideo_ = nullptr;
  ReleaseInstance();
}

void AdManager::OnApplicationPause(bool paused) { paused_ = paused; }

void AdManager::OnApplicationQuit() { SetReady(false); }

// Changes the flag and its preference together so they agree; not ready is stored as an empty
// string.
void AdManager::SetReady(bool ready) {
  ready_ = ready;
  engine().prefs().SetString(keys::kRequestRewardAds, ready ? keys::kOK : "");
}

void AdManager::RequestRewardAdNormal() {
  if (ready_ || !rewardBasedVideo_) return;
  // No flag marks a load in flight: a second request before the answer asks again.
  rewardBasedVideo_->Load(AdRequest{{kKeyword}}, adUnitId);
}

// The kind is recorded even when no video is ready, but the payment is then dropped. Otherwise it
// replaces any earlier pending payment, and ready is cleared because a loaded video serves one
// showing.
void AdManager::ShowRewarded(RewardKind kind, std::function<void()> paid) {
  engine().prefs().SetInt(keys::kVideoAdRewarded, static_cast<int>(kind));
  if (!ready_) return;
  pendingKind_ = kind;
  pendingPayment_ = std::move(paid);
  rewarded_ = false;
  if (rewardBasedVideo_) rewardBasedVideo_->Show();
  SetReady(false);
}

void AdManager::ShowSkinTrialVideo() {
  ShowRewarded(RewardKind::SkinTrial, [this] {
    // The trial goes to the family selected now, a second after the reward.
    Preferences& prefs = engine().prefs();
    prefs.SetInt(keys::TimeIDTry(prefs.GetInt(keys::kMainIDSkin)), ReturnNowTimeBySecond());
    // Ready was cleared when this video was shown, so this normally goes through and fetches the
    // next one.
    RequestRewardAdNormal();
  });
}

// Seconds since local midnight: 14:30:05 gives 52205. The value starts again from 0 each day, so
// it does not identify a date.
int AdManager::ReturnNowTimeBySecond() const {
  const LocalTime t = engine().clock().localTime();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

void AdManager::OnLoaded(const RewardedVideoEvent&) {
  SetReady(true);
  paused_ = false;
}

void AdManager::OnOpened(const RewardedVideoEvent&) { paused_ = true; }

void AdManager::OnRewarded(const RewardedVideoEvent&) {
  paused_ = false;
  rewarded_ = true;
  engine().prefs().SetString(keys::kSuccessLoadAds, keys::kOK);
  StartRoutine(PayReward());
}

void AdManager::OnFailedToLoad(const RewardedVideoEvent& e) {
  log::Debug("ads: rewarded video failed to load: ", e.message);
  paused_ = false;
  SetReady(false);
}

// Closing clears the success preference only if this showing earned a reward. It leaves the
// pending payment alone, so closing within the one-second delay does not cancel it.
void AdManager::OnClosed(const RewardedVideoEvent&) {
  paused_ = false;
  if (rewarded_) engine().prefs().SetString(keys::kSuccessLoadAds, "");
  rewarded_ = false;
}

Routine AdManager::PayReward() {
  co_await WaitSeconds{1.0f};
  // Taken out before the call, so the payment runs once and may itself set up a new pending one.
  std::function<void()> pay = std::move(pendingPayment_);
  pendingPayment_ = nullptr;
  if (pay) pay();
}

void AdManager::Describe(TypeBuilder<AdManager>& t) {
  t.Field("appId", &AdManager::appId)
      .Field("adUnitId", &AdManager::adUnitId)
      .Field("videoReady", &AdManager::ready_)
      .Field("paused", &AdManager::paused_)
      .Field("pendingReward", &AdManager::pendingKind_)
      .Call("RequestRewardAdNormal", &AdManager::RequestRewardAdNormal)
      .Call("ShowSkinTrialVideo", &AdManager::ShowSkinTrialVideo);
}

}  // namespace flipstick
