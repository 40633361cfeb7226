/*
 * Each frame makes the button on its object pressable only while the manager has a video and the
 * reward is unspent.
 */
#include "ads/needs_video_button.h"

#include "ads/ad_manager.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

namespace flipstick {

void NeedsVideoButton::OnStart() { button = GetComponent<Button>(); }

void NeedsVideoButton::OnFrame() {
  Button* b = button.get();
  if (!b) return;
  const AdManager* ads = AdManager::Instance();
  const bool ready = !spent && ads && ads->videoReady();
  if (ready != b->interactable) b->interactable = ready;
}

// Content can set the flag and call Spend by name.
void NeedsVideoButton::Describe(TypeBuilder<NeedsVideoButton>& t) {
  t.Field("spent", &NeedsVideoButton::spent).Call("Spend", &NeedsVideoButton::Spend);
}

}  // namespace flipstick
