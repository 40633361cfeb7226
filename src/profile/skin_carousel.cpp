/*
 * Previews a skin picked by two stored indices, the family and the variant inside it. OnFrame
 * turns the latches of the Swipe on the same object into the family steps that the arrow methods
 * also use; StepFamily changes the stored pair, then ShowSelection makes the objects match it.
 * ChangeColor moves only the variant and touches only the selected family. SkinPrice works apart
 * from this: it finds the menu's buy label once and then keeps its own price on it.
 */
#include "profile/skin_carousel.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include "core/saturating.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"
#include "profile/swipe.h"

namespace flipstick {

void SkinCarousel::OnStart() {
  // Without a Swipe on the object, OnFrame does nothing, but the arrow methods still work.
  swipe = GetComponent<Swipe>();
  ShowSelection();
}

void SkinCarousel::ShowSelection() {
  Preferences& prefs = engine().prefs();
  const int family = prefs.GetInt(keys::kMainIDSkin);
  const int variant = prefs.GetInt(keys::kSubIDSkin);
  for (size_t i = 0; i < listSkin.size(); ++i) {
    Object* familyObject = listSkin[i].get();
    if (!familyObject) continue;
    // Hiding the family object is enough; its children are set again when the family is next
    // selected. A stored family outside the list hides all of them.
    if (static_cast<int>(i) != family) {
      familyObject->SetActive(false);
      continue;
    }
    familyObject->SetActive(true);
    const auto& children = familyObject->transform().children();
    for (size_t c = 0; c < children.size(); ++c) children[c]->object().SetActive(static_cast<int>(c) == variant);
  }
}

void SkinCarousel::OnFrame() {
  Swipe* reader = swipe.get();
  if (!reader) return;
  // The latch is cleared once it has been handled, so one swipe moves one family; left set, it
  // would step again on the next frame. If both are set, the left step runs first and the right
  // step undoes it.
  if (reader->latchedLeft) {
    ShowPreviousFamily();
    reader->latchedLeft = false;
  }
  if (reader->latchedRight) {
    ShowNextFamily();
    reader->latchedRight = false;
  }
}

void SkinCarousel::ShowPreviousFamily() { StepFamily(-1); }
void SkinCarousel::ShowNextFamily() { StepFamily(1); }

void SkinCarousel::StepFamily(int step) {
  Preferences& prefs = engine().prefs();
  const int families = static_cast<int>(listSkin.size());
  prefs.SetInt(keys::kMainIDSkin, SaturatingAdd(prefs.GetInt(keys::kMainIDSkin), step));
  // With five families, stepping left from 0 gives -1 and becomes 4; stepping right from 4 gives 5
  // and becomes 0.
  if (prefs.GetInt(keys::kMainIDSkin) < 0) prefs.SetInt(keys::kMainIDSkin, families - 1);
  if (prefs.GetInt(keys::kMainIDSkin) >= families) prefs.SetInt(keys::kMainIDSkin, 0);
  // A variant index has meaning only inside its own family, so the new family starts at its first
  // variant.
  prefs.SetInt(keys::kSubIDSkin, 0);
  ShowSelection();
}

void SkinCarousel::ChangeColor() {
  Preferences& prefs = engine().prefs();
  const int family = prefs.GetInt(keys::kMainIDSkin);
  Object* familyObject =
      family >= 0 && family < static_cast<int>(listSkin.size()) ? listSkin[static_cast<size_t>(family)].get() : nullptr;
  const int variants = familyObject ? static_cast<int>(familyObject->transform().childCount()) : 0;
  prefs.SetInt(keys::kSubIDSkin, SaturatingAdd(prefs.GetInt(keys::kSubIDSkin), 1));
  // With three variants, 2 becomes 3 and returns to 0. With no family object the count is 0, so
  // the reset also covers that case before the return below.
  if (prefs.GetInt(keys::kSubIDSkin) >= variants) prefs.SetInt(keys::kSubIDSkin, 0);
  if (!familyObject) return;
  const int variant = prefs.GetInt(keys::kSubIDSkin);
  const auto& children = familyObject->transform().children();
  for (size_t c = 0; c < children.size(); ++c) children[c]->object().SetActive(static_cast<int>(c) == variant);
}

void SkinCarousel::Describe(TypeBuilder<SkinCarousel>& t) {
  t.Field("listSkin", &SkinCarousel::listSkin)
      .Call("ChangeColor", &SkinCarousel::ChangeColor)
      .Call("ShowPreviousFamily", &SkinCarousel::ShowPreviousFamily)
      .Call("ShowNextFamily", &SkinCarousel::ShowNextFamily);
}

void SkinPrice::OnStart() {
  // Follows the chain from menu to buy button to first child to its Text. A missing link leaves
  // priceText empty, and OnFrame then skips its work.
  MenuManager* menu = MenuManager::Instance();
  Object* buy = menu ? menu->buttonBuy.get() : nullptr;
  Transform* first = buy ? buy->transform().GetChild(0) : nullptr;
  priceText = first ? first->object().GetComponent<Text>() : nullptr;
}

void SkinPrice::OnFrame() {
  if (Text* label = priceText.get()) {
    const std::string text = std::to_string(price);
    // The families share one label, so the price is checked on each frame to replace what another
    // family wrote; the text is assigned only when it differs.
    if (label->text != text) label->text = text;
  }
}

void SkinPrice::Describe(TypeBuilder<SkinPrice>& t) { t.Field("price", &SkinPrice::price); }

}  // namespace flipstick
