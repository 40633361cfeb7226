#pragma once
// Rewarded videos for the whole run. The first AdManager created keeps the provider's
// rewarded-video object and survives every scene load; a copy brought by a later scene removes
// itself on creation. Readiness is published through the preference "RequestRewardAds" ("OK"
// while a loaded video waits), which CheckRewardButton and the menu's try button follow.
//
// What callers use (always through AdManager::Instance(), which may be null):
//   RequestRewardAdNormal()  load a video if none is ready (menu start, gameplay scene start)
//   ShowRewardAdNormal()     show the ready video; the caller first writes "VideoAdRewarded":
//                            0 a ten-minute trial of the selected skin family, 1 five times the
//                            coins of the match just ended (GameManagerGameplay1::WatchAdsX5Coin)
// The reward is paid one second (game time) after the video reports it, by
// HandleVideoAdRewarded. A video closed before its end pays nothing.
#include <string>

#include "core/instance.h"
#include "platform/ads/rewarded_video.h"
#include "platform/content/component_types.h"
#include "platform/scene/component.h"

namespace flipstick {

class AdManager : public Component, public SingleInstance<AdManager> {
 public:
  // Account settings; left empty in content, they come from the build's settings
  // (content/config.json, "ads").
  std::string appId;
  std::string adUnitId;
  // True while a video is on screen or the application is paused.
  bool isPaused = false;

  void OnCreate() override;
  void OnStart() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;
  void OnDestroy() override;

  void RequestRewardAdNormal();
  void ShowRewardAdNormal();
  // Seconds since local midnight on the local clock.
  int ReturnNowTimeBySecond() const;
  // Holds the game (time scale 0) while a video is on screen; no caller in the game uses it.
  void StartPause();

  // Provider events.
  void OnRewardBasedVideoAdLoaded(const RewardedVideoEvent& e);
  void OnRewardBasedVideoAdOpening(const RewardedVideoEvent& e);
  void OnRewardBasedVideoAdRewarded(const RewardedVideoEvent& e);
  void OnRewardBasedVideoAdFailedToLoad(const RewardedVideoEvent& e);
  void OnRewardBasedVideoAdClosed(const RewardedVideoEvent& e);

  Routine HandleVideoAdRewarded();
  Routine PauseGameForRewarded();

  // The provider's rewarded-video object, once taken before the first frame; null when the
  // build has no provider (tools, bare test engines): then nothing loads.
  RewardedVideoProvider* rewardBasedVideo() const { return rewardBasedVideo_; }

  static void Describe(TypeBuilder<AdManager>& t);

 private:
  RewardedVideoProvider* rewardBasedVideo_ = nullptr;  // an engine system: lives as long as the engine
  std::vector<RewardedVideoProvider::SubscriptionId> subscriptions_;
};

}  // namespace flipstick
