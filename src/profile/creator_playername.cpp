/*
 * Settles the player's name from an input field or, on a first cancel, from a generated one. The
 * name and a mark that it has been settled live in the preferences: OnStart hides the panel once
 * the mark is set, and both handlers can set it.
 */
#include "profile/creator_playername.h"
#include "platform/content/component_types.h"

#include "core/random.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"
#include "profile/sound_manager.h"

namespace flipstick {

namespace {

// Reads the name back from the preferences, so it must be stored before this call.
void ShowNameInMenu(Engine& engine) {
  if (MenuManager* menu = MenuManager::Instance())
    if (Text* label = menu->namePlayerText.get()) label->text = engine.prefs().GetString(keys::kNamePlayer);
}

void PlayClickRight() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

}  // namespace

void CreatorPlayername::OnStart() {
  object().SetActive(engine().prefs().GetString(keys::kFirstPlayername) != keys::kOK);
}

void CreatorPlayername::OnSubmit() {
  const InputField* field = inputField.get();
  if (!field) return;
  // Counts UTF-16 units, so an emoji outside the basic plane takes two.
  const size_t length = Utf16Length(field->text);
  if (length < kShortestName || length > kLongestName) return;  // ignored silently; the panel stays
  Preferences& prefs = engine().prefs();
  prefs.SetString(keys::kFirstPlayername, keys::kOK);
  object().SetActive(false);
  prefs.SetString(keys::kNamePlayer, field->text);
  ShowNameInMenu(engine());
  PlayClickRight();
}

void CreatorPlayername::OnCancel() {
  Preferences& prefs = engine().prefs();
  // Once the mark is set, cancelling just closes the panel and keeps the stored name.
  if (prefs.GetString(keys::kFirstPlayername).empty()) {
    prefs.SetString(keys::kNamePlayer, "PLAYER#" + std::to_string(Random::Range(0, 100000)));
    ShowNameInMenu(engine());
    prefs.SetString(keys::kFirstPlayername, keys::kOK);
  }
  object().SetActive(false);
  PlayClickRight();
}

void CreatorPlayername::Describe(TypeBuilder<CreatorPlayername>& t) {
  t.Field("inputField", &CreatorPlayername::inputField)
      .Call("OnSubmit", &CreatorPlayername::OnSubmit)
      .Call("OnCancel", &CreatorPlayername::OnCancel);
}

}  // namespace flipstick
