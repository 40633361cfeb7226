/*
 * Lets the player browse skin families by swipe and step through a family's variants, with both
 * indices kept in the preferences. OnFrame consumes the Swipe flags, changes the stored family and
 * calls ShowSelection to bring the preview objects into line. ChangeColor advances the variant and
 * updates the selected family's children directly, since the family itself has not changed.
 * PriceWeapon holds a price and keeps it on the label of the menu's buy button.
 */
#include "profile/skin_modify.h"

#include "core/saturating.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "profile/preference_keys.h"
#include "throw/swipe.h"

namespace flipstick {

void SkinModify::OnStart() {
  // The Swipe is looked up once on the same object; if there is none, OnFrame returns early and
  // the preview stays on the stored choice.
  swipe = GetComponent<Swipe>();
  ShowSelection();
}

void SkinModify::ShowSelection() {
  Preferences& prefs = engine().prefs();
  const int family = prefs.GetInt(keys::kMainIDSkin);
  const int variant = prefs.GetInt(keys::kSubIDSkin);
  for (size_t i = 0; i < listSkin.size(); ++i) {
    Object* familyObject = listSkin[i].get();
    if (!familyObject) continue;
    // Exactly the family at the stored index stays active, so an index outside the list leaves
    // none showing.
    if (static_cast<int>(i) != family) {
      familyObject->SetActive(false);
      continue;
    }
    familyObject->SetActive(true);
    const auto& children = familyObject->transform().children();
    // The same rule holds for variants: an index past the last child hides them all.
    for (size_t c = 0; c < children.size(); ++c) children[c]->object().SetActive(static_cast<int>(c) == variant);
  }
}

void SkinModify::OnFrame() {
  Swipe* reader = swipe.get();
  if (!reader) return;
  Preferences& prefs = engine().prefs();
  const int families = static_cast<int>(listSkin.size());
  if (reader->isEventHandleLeft) {
    prefs.SetInt(keys::kMainIDSkin, SaturatingAdd(prefs.GetInt(keys::kMainIDSkin), -1));
    // With four families, going left from 0 gives -1, which becomes 3.
    if (prefs.GetInt(keys::kMainIDSkin) < 0) prefs.SetInt(keys::kMainIDSkin, families - 1);
    // The variant restarts at 0 because the next family may have fewer children than the one being
    // left.
    prefs.SetInt(keys::kSubIDSkin, 0);
    ShowSelection();
    // The flag is reset here by its reader; while it stays set, each frame would move on another
    // family.
    reader->isEventHandleLeft = false;
  }
  if (reader->isEventHandleRight) {
    prefs.SetInt(keys::kMainIDSkin, SaturatingAdd(prefs.GetInt(keys::kMainIDSkin), 1));
    // With four families, going right from 3 gives 4, which becomes 0.
    if (prefs.GetInt(keys::kMainIDSkin) >= families) prefs.SetInt(keys::kMainIDSkin, 0);
    prefs.SetInt(keys::kSubIDSkin, 0);
    ShowSelection();
    reader->isEventHandleRight = false;
  }
}

void SkinModify::ChangeColor() {
  Preferences& prefs = engine().prefs();
  const int family = prefs.GetInt(keys::kMainIDSkin);
  // The stored index is checked against the list before use, so a stale value yields no family
  // instead of reading past the end.
  Object* familyObject =
      family >= 0 && family < static_cast<int>(listSkin.size()) ? listSkin[static_cast<size_t>(family)].get() : nullptr;
  const int variants = familyObject ? static_cast<int>(familyObject->transform().childCount()) : 0;
  prefs.SetInt(keys::kSubIDSkin, SaturatingAdd(prefs.GetInt(keys::kSubIDSkin), 1));
  // The variant is wrapped in the preferences before it is read back for display. A family with a
  // single child goes from 0 to 1 and back to 0, so it stays visible.
  if (prefs.GetInt(keys::kSubIDSkin) >= variants) prefs.SetInt(keys::kSubIDSkin, 0);
  if (!familyObject) return;
  const int variant = prefs.GetInt(keys::kSubIDSkin);
  const auto& children = familyObject->transform().children();
  for (size_t c = 0; c < children.size(); ++c) children[c]->object().SetActive(static_cast<int>(c) == variant);
}

void SkinModify::Describe(TypeBuilder<SkinModify>& t) {
  t.Field("listSkin", &SkinModify::listSkin).Call("ChangeColor", &SkinModify::ChangeColor);
}

void PriceWeapon::OnStart() {
  // Each step tolerates a missing link, and the label reference then stays empty.
  MenuManager* menu = MenuManager::Instance();
  Object* buy = menu ? menu->buttonBuy.get() : nullptr;
  Transform* first = buy ? buy->transform().GetChild(0) : nullptr;
  priceText = first ? first->object().GetComponent<Text>() : nullptr;
}

void PriceWeapon::OnFrame() {
  if (Text* label = priceText.get()) {
    const std::string text = std::to_string(price);
    // Comparing first avoids rewriting the label on frames where the price is already shown.
    if (label->text != text) label->text = text;
  }
}

void PriceWeapon::Describe(TypeBuilder<PriceWeapon>& t) { t.Field("price", &PriceWeapon::price); }

}  // namespace flipstick
