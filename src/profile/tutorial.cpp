#include "profile/tutorial.h"
#include "platform/content/component_types.h"

#include "platform/scene/engine.h"
#include "core/preference_keys.h"

namespace flipstick {

void Tutorial::OnStart() {
  if (!engine().prefs().GetString(keys::kFirstTutorial).empty()) engine().Destroy(&object());
}

void Tutorial::OnFrame() {
  // The game's view of the pointer: a press on a rewarded video or on a button does not count.
  if (!engine().input().PointerWentDown()) return;
  engine().prefs().SetString(keys::kFirstTutorial, keys::kOK);
  engine().Destroy(&object());
}

void Tutorial::Describe(TypeBuilder<Tutorial>&) {}

}  // namespace flipstick
