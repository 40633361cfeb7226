#pragma once
// Rewarded videos for the whole run. The first AdManager created keeps the provider's
// rewarded-video object and survives every scene load; a copy brought by a later scene removes
// itself on creation. It knows whether a video is ready and which reward is pending: callers
// ask it, nothing polls the preference store.
//
// What callers use (always through AdManager::Instance(), which may be null):
//   RequestRewardAdNormal()   load a video if none is ready (menu start, gameplay scene start)
//   videoReady()              a loaded video waits to be shown (buttons that need one follow it)
//   ShowRewarded(kind, paid)  show the ready video for a reward; `paid` runs one second (game
//                             time) after the video reports the reward. A video closed before its
//                             end pays nothing. ShowSkinTrialVideo() is the skin trial's.
//
// The profile format keeps the keys this manager always wrote: "RequestRewardAds" ("OK" while
// a loaded video waits), "VideoAdRewarded" (the kind of the last reward asked for) and
// "SuccessLoadAds" ("OK" from the reward until the video closes). They are written, never read.
#include <functional>
#include <string>
#include <vector>

#include "core/instance.h"
#include "platform/ads/rewarded_video.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

// The rewards a video can pay; the values are those stored under "VideoAdRewarded".
enum class RewardKind : int { SkinTrial = 0, FiveTimesCoins = 1 };

class AdManager : public Component, public SingleInstance<AdManager> {
 public:
  // Account settings; left empty in content, they come from the build's settings
  // (content/config.json, "ads").
  std::string appId;
  std::string adUnitId;

  void OnCreate() override;
  void OnStart() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  void RequestRewardAdNormal();
  bool videoReady() const { return ready_; }
  void ShowRewarded(RewardKind kind, std::function<void()> paid);
  // The ten-minute trial of the skin family selected when the reward lands.
  void ShowSkinTrialVideo();
  // True while a video is on screen or the application is paused.
  bool paused() const { return paused_; }
  // Seconds since local midnight on the local clock.
  int ReturnNowTimeBySecond() const;

  // The provider's rewarded-video object, once taken before the first frame; null when the
  // build has no provider (tools, bare test engines): then nothing loads.
  RewardedVideoProvider* rewardBasedVideo() const { return rewardBasedVideo_; }

  static void Describe(TypeBuilder<AdManager>& t);

 private:
  // Provider events.
  void OnLoaded(const RewardedVideoEvent& e);
  void OnOpened(const RewardedVideoEvent& e);
  void OnRewarded(const RewardedVideoEvent& e);
  void OnFailedToLoad(const RewardedVideoEvent& e);
  void OnClosed(const RewardedVideoEvent& e);
  Routine PayReward();
  void SetReady(bool ready);

  RewardedVideoProvider* rewardBasedVideo_ = nullptr;  // an engine system: lives as long as the engine
  std::vector<RewardedVideoProvider::SubscriptionId> subscriptions_;
  bool ready_ = false;
  bool paused_ = false;
  bool rewarded_ = false;  // the video on screen has reported its reward
  RewardKind pendingKind_ = RewardKind::SkinTrial;
  std::function<void()> pendingPayment_;  // the reward of the video on screen
};

template <> struct EnumNames<RewardKind> {
  static constexpr std::array values{std::pair{RewardKind::SkinTrial, "SkinTrial"},
                                     std::pair{RewardKind::FiveTimesCoins, "FiveTimesCoins"}};
};

}  // namespace flipstick
