#include "profile/name_entry.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include "core/random.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"
#include "profile/sound_manager.h"

namespace flipstick {

namespace {

void ShowNameInMenu(Engine& engine) {
  if (MenuManager* menu = MenuManager::Instance())
    if (Text* label = menu->namePlayerText.get()) label->text = engine.prefs().GetString(keys::kNamePlayer);
}

void PlayClickRight() {
  if (SoundManager* sound = SoundManager::Instance()) sound->PlayClickRight();
}

}  // namespace

void NameEntry::OnStart() {
  object().SetActive(engine().prefs().GetString(keys::kFirstPlayername) != keys::kOK);
}

void NameEntry::OnSubmit() {
  const InputField* field = inputField.get();
  if (!field) return;
  const size_t length = Utf16Length(field->text);
  if (length < kShortestName || length > kLongestName) return;  // ignored silently; the panel stays
  Preferences& prefs = engine().prefs();
  prefs.SetString(keys::kFirstPlayername, keys::kOK);
  object().SetActive(false);
  prefs.SetString(keys::kNamePlayer, field->text);
  ShowNameInMenu(engine());
  PlayClickRight();
}

void NameEntry::OnCancel() {
  Preferences& prefs = engine().prefs();
  if (prefs.GetString(keys::kFirstPlayername).empty()) {
    prefs.SetString(keys::kNamePlayer, "PLAYER#" + std::to_string(Random::Range(0, 100000)));
    ShowNameInMenu(engine());
    prefs.SetString(keys::kFirstPlayername, keys::kOK);
  }
  object().SetActive(false);
  PlayClickRight();
}

void NameEntry::Describe(TypeBuilder<NameEntry>& t) {
  t.Field("inputField", &NameEntry::inputField)
      .Call("OnSubmit", &NameEntry::OnSubmit)
      .Call("OnCancel", &NameEntry::OnCancel);
}

}  // namespace flipstick
