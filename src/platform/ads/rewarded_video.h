#pragma once
// Rewarded videos: the operations of an advertising provider and its five events.
//
//   Initialize(appId)          once, before the first load
//   Load(request, adUnitId)    fetch one video; answered by Loaded or FailedToLoad
//   IsLoaded()                 a fetched video is waiting to be shown
//   Show()                     full screen; Opened, then Rewarded once it was watched to the end,
//                              then Closed (a video closed early sends no Rewarded)
//
// Providers may answer from anywhere (a timer, a click on their own controls, a device
// callback); every event is queued and handed to the subscribers on the main loop, in the
// engine's service-events phase (DeliverEvents), in the order the events happened. The
// provider is an engine system registered under this interface:
// engine.system<RewardedVideoProvider>().
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/system.h"

namespace flipstick {

struct AdRequest {
  std::vector<std::string> keywords;
};

enum class RewardedVideoEventKind { Loaded, FailedToLoad, Opened, Rewarded, Closed };

struct RewardedVideoEvent {
  RewardedVideoEventKind kind = RewardedVideoEventKind::Loaded;
  std::string message;      // FailedToLoad: why
  std::string rewardType;   // Rewarded: what the provider says was earned
  double rewardAmount = 0;  // Rewarded
};

class RewardedVideoProvider : public EngineSystem {
 public:
  using Handler = std::function<void(const RewardedVideoEvent&)>;
  using SubscriptionId = int;

  virtual void Initialize(std::string_view applicationId) = 0;
  virtual void Load(const AdRequest& request, std::string_view adUnitId) = 0;
  virtual bool IsLoaded() const = 0;
  virtual void Show() = 0;

  // Handlers of one kind run in the order they subscribed.
  SubscriptionId Subscribe(RewardedVideoEventKind kind, Handler handler);
  void Unsubscribe(SubscriptionId id);

  // Advances the provider, then delivers what was queued up to now. Events queued by the
  // handlers themselves wait for the next frame, so a handler that reloads cannot loop.
  void DeliverEvents() final;
  size_t pendingEvents() const { return queue_.size(); }

 protected:
  // Queues an event for the next delivery.
  void Post(RewardedVideoEvent event) { queue_.push_back(std::move(event)); }
  // Called once a frame, before delivery: timers of the provider.
  virtual void Advance() {}

 private:
  struct Subscription {
    SubscriptionId id;
    RewardedVideoEventKind kind;
    Handler handler;
  };
  std::vector<Subscription> subscriptions_;
  std::vector<RewardedVideoEvent> queue_;
  std::vector<RewardedVideoEvent> delivering_;
  SubscriptionId nextId_ = 1;
};

std::string_view ToString(RewardedVideoEventKind kind);

}  // namespace flipstick
