/*
 * Keeps the subscriptions and delivers queued events to them. DeliverEvents runs Advance first, so
 * what a provider's timers post goes out in the same call. Two lists take turns, one being
 * delivered while the other collects new events.
 */
#include "platform/ads/rewarded_video.h"

#include <algorithm>

namespace flipstick {

// Ids count upward and are not reused, so an old id cannot reach a newer subscription.
RewardedVideoProvider::SubscriptionId RewardedVideoProvider::Subscribe(RewardedVideoEventKind kind, Handler handler) {
  subscriptions_.push_back({nextId_, kind, std::move(handler)});
  return nextId_++;
}

void RewardedVideoProvider::Unsubscribe(SubscriptionId id) {
  std::erase_if(subscriptions_, [id](const Subscription& s) { return s.id == id; });
}

void RewardedVideoProvider::DeliverEvents() {
  Advance();
  if (queue_.empty()) return;
  // delivering_ is empty here, so the swap leaves queue_ empty for events posted by handlers.
  delivering_.swap(queue_);
  for (const RewardedVideoEvent& event : delivering_) {
    // By id, so a handler that subscribes or unsubscribes does not disturb the walk.
    std::vector<SubscriptionId> ids;
    for (const auto& s : subscriptions_)
      if (s.kind == event.kind) ids.push_back(s.id);
    for (SubscriptionId id : ids) {
      auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(), [id](const Subscription& s) { return s.id == id; });
      // A handler removed by an earlier one is skipped even for the current event.
      if (it == subscriptions_.end()) continue;
      Handler handler = it->handler;  // the handler may unsubscribe itself
      handler(event);
    }
  }
  delivering_.clear();
}

std::string_view ToString(RewardedVideoEventKind kind) {
  switch (kind) {
    case RewardedVideoEventKind::Loaded: return "loaded";
    case RewardedVideoEventKind::FailedToLoad: return "failed to load";
    case RewardedVideoEventKind::Opened: return "opened";
    case RewardedVideoEventKind::Rewarded: return "rewarded";
    case RewardedVideoEventKind::Closed: return "closed";
  }
  return "?";
}

}  // namespace flipstick
