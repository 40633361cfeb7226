/*
 * Gives the player a name, with kFirstPlayername in the preferences as the marker that one has
 * been settled. OnSubmit either stores a name of accepted length and closes the panel, or keeps
 * the refused text, which OnFrame compares with the field to see when the reason has gone stale.
 * OnCancel generates a name only while the marker is empty. Both store the name before the menu
 * label is refreshed, since the label is filled from the preferences.
 */
#include "profile/name_entry.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include "core/random.h"
#include "platform/scene/engine.h"
#include "platform/window/widget_input.h"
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

std::optional<std::string> NameEntry::RefusalReason(size_t length) {
  // Both bounds are inclusive: 2 is too short, 3 and 12 pass, 13 is too long. The messages spell
  // the numbers out, so they must change together with the constants.
  if (length < kShortestName) return "TOO SHORT: USE 3 TO 12 LETTERS";
  if (length > kLongestName) return "TOO LONG: USE 3 TO 12 LETTERS";
  return std::nullopt;
}

void NameEntry::OnStart() {
  const bool shown = engine().prefs().GetString(keys::kFirstPlayername) != keys::kOK;
  object().SetActive(shown);
  // The panel is activated first, so the field is already on show when Open gives it the focus.
  if (shown) Open();
}

void NameEntry::OnFrame() {
  const InputField* field = inputField.get();
  // A field that is gone counts as edited, so the reason does not outlast the text it is about.
  if (refusedName_ && (!field || field->text != *refusedName_)) {
    refusedName_.reset();
    if (Text* reason = reasonText.get()) reason->text.clear();
  }
}

void NameEntry::Open() {
  // The refused text and its label are cleared as a pair, because OnFrame leaves the label alone
  // while refusedName_ is empty.
  refusedName_.reset();
  if (Text* reason = reasonText.get()) reason->text.clear();
  if (WidgetInput* widgets = engine().system<WidgetInput>()) widgets->Focus(inputField.get());
}

void NameEntry::Close() {
  object().SetActive(false);
  // The hidden field no longer takes the typing (nor keeps the soft keyboard up).
  if (WidgetInput* widgets = engine().system<WidgetInput>(); widgets && widgets->focused() == inputField.get())
    widgets->Focus(nullptr);
}

void NameEntry::OnSubmit() {
  const InputField* field = inputField.get();
  if (!field) return;
  // The length is measured in UTF-16 units and not in bytes, so an accented letter does not use up
  // more of the limit than a plain one.
  if (const std::optional<std::string> reason = RefusalReason(Utf16Length(field->text))) {
    // No sound and the panel stays; the reason stays until the name is edited.
    refusedName_ = field->text;
    if (Text* label = reasonText.get()) label->text = *reason;
    return;
  }
  Preferences& prefs = engine().prefs();
  prefs.SetString(keys::kFirstPlayername, keys::kOK);
  prefs.SetString(keys::kNamePlayer, field->text);
  Close();
  ShowNameInMenu(engine());
  PlayClickRight();
}

void NameEntry::OnCancel() {
  Preferences& prefs = engine().prefs();
  // Cancelling a later rename skips this block and keeps the stored name.
  if (prefs.GetString(keys::kFirstPlayername).empty()) {
    prefs.SetString(keys::kNamePlayer, "PLAYER#" + std::to_string(Random::Range(0, 100000)));
    ShowNameInMenu(engine());
    prefs.SetString(keys::kFirstPlayername, keys::kOK);
  }
  Close();
  PlayClickRight();
}

void NameEntry::Describe(TypeBuilder<NameEntry>& t) {
  t.Field("inputField", &NameEntry::inputField)
      .Field("reasonText", &NameEntry::reasonText)
      .Call("OnSubmit", &NameEntry::OnSubmit)
      .Call("OnCancel", &NameEntry::OnCancel);
}

}  // namespace flipstick
