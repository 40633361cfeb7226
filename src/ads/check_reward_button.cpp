#include "ads/check_reward_button.h"

#include "platform/scene/engine.h"
#include "profile/preference_keys.h"

namespace flipstick {

void CheckRewardButton::OnStart() { button = GetComponent<Button>(); }

void CheckRewardButton::OnFrame() {
  Button* b = button.get();
  if (!b) return;
  const bool ready = engine().prefs().GetString(keys::kRequestRewardAds) == keys::kOK;
  if (ready != b->interactable) b->interactable = ready;
}

void CheckRewardButton::Describe(TypeBuilder<CheckRewardButton>&) {}

}  // namespace flipstick
