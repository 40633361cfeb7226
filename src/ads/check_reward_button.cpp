/*
 * Copies the ad manager's video readiness to the Button on the same object each frame; with no
 * manager the button is not interactable.
 */
#include "ads/check_reward_button.h"

#include "ads/ad_manager.h"
#include "platform/content/component_types.h"

namespace flipstick {

void CheckRewardButton::OnStart() { button = GetComponent<Button>(); }

void CheckRewardButton::OnFrame() {
  Button* b = button.get();
  if (!b) return;
  const AdManager* ads = AdManager::Instance();
  const bool ready = ads && ads->videoReady();
  if (ready != b->interactable) b->interactable = ready;
}

void CheckRewardButton::Describe(TypeBuilder<CheckRewardButton>&) {}

}  // namespace flipstick
