/*
 * Shows one page of levels for the current game mode and starts the one that is clicked. Build
 * does the work: it derives maxPage from the unlocked levels, rebinds the entries and sets the
 * paging buttons. HandleSelectLevelUI1 first moves to the page of the stored current level, while
 * HandleSelectLevelUI2 keeps the page that ButtonNext or ButtonPrevious has just set. A click ends
 * in SetCurrentLevel, which stores the level and enters gameplay through the menu.
 */
#include "profile/select_level.h"

#include <algorithm>
#include <limits>

#include "core/saturating.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "profile/preference_keys.h"

namespace flipstick {

namespace {

// Passes a missing child on as null, so callers test the result before looking for a component on
// it.
Object* Child(Object& parent, size_t index) {
  Transform* child = parent.transform().GetChild(index);
  return child ? &child->object() : nullptr;
}

void SetInteractable(const Ref<Button>& button, bool interactable) {
  if (Button* b = button.get()) b->interactable = interactable;
}

}  // namespace

void SelectLevel::HandleSelectLevelUI1() { Build(true); }
void SelectLevel::HandleSelectLevelUI2() { Build(false); }

void SelectLevel::Build(bool pageFromCurrentLevel) {
  Preferences& prefs = engine().prefs();
  auto mode = [&] { return prefs.GetInt(keys::kTypeGame); };

  int unlocked = 0;
  // Counts every level marked OK in this mode, even when there are gaps between them; it does not
  // look for the highest one.
  for (int i = 0; i < maxLevel; ++i)
    if (prefs.GetString(keys::LevelMode(mode(), i)) == keys::kOK) ++unlocked;
  maxPage = unlocked / kPageSize;
  // A page far past the grid (a huge stored level) shows as any page past the last one; it is
  // kept low enough that its level numbers still fit.
  constexpr int kFarthestPage = (std::numeric_limits<int32_t>::max() - 1000) / kPageSize;
  // The saturating sum keeps a stored maximum from overflowing before the division, and the clamp
  // bounds the page on both sides.
  if (pageFromCurrentLevel)
    page = std::clamp(SaturatingAdd(prefs.GetInt(keys::CurrentLevel(mode())), 1) / kPageSize, -kFarthestPage, kFarthestPage);

  // The entries are reused from page to page. If the old handlers stayed, one click would also run
  // those of the pages built earlier.
  for (const Attached& a : attached_)
    if (Button* b = a.button.get()) b->RemoveClickHandler(a.id);
  attached_.clear();

  if (Object* parent = parentLevel.get()) {
    for (size_t k = 0; k < parent->transform().childCount(); ++k) {
      Object* entry = Child(*parent, k);
      // If kPageSize were 20, entry 3 on page 2 would be level 43, labelled 44 because players
      // count from 1.
      const int level = static_cast<int>(k) + kPageSize * page;
      // The order of children is part of the layout: the button is child 0 and the label child 1.
      // Either can lack its component and is then skipped.
      Object* buttonObject = Child(*entry, 0);
      Object* labelObject = Child(*entry, 1);
      if (Button* button = buttonObject ? buttonObject->GetComponent<Button>() : nullptr) {
        // The level is captured now: the entry plays what it showed when it was built.
        const Ref<SelectLevel> self(this);
        attached_.push_back({button, button->AddClickHandler([self, level] {
                               if (SelectLevel* grid = self.get()) grid->SetCurrentLevel(level);
                             })});
        // A level without the OK marker still shows its number but cannot be pressed.
        button->interactable = prefs.GetString(keys::LevelMode(mode(), level)) == keys::kOK;
      }
      if (Text* label = labelObject ? labelObject->GetComponent<Text>() : nullptr)
        label->text = std::to_string(level + 1);
    }
  }

  // With maxPage 2, page 0 allows only Next, page 1 allows both and page 2 allows only Previous.
  // With maxPage 0 there is nowhere to go, so both are off.
  if (maxPage <= 0) {
    SetInteractable(buttonNext, false);
    SetInteractable(buttonPrevious, false);
  } else if (page < maxPage) {
    SetInteractable(buttonNext, true);
    SetInteractable(buttonPrevious, page != 0);
  } else if (page == maxPage) {
    SetInteractable(buttonNext, false);
    SetInteractable(buttonPrevious, true);
  }
  // Beyond the last page (a current level past the unlocked ones): the buttons are left as they are.
}

void SelectLevel::SetCurrentLevel(int level) {
  Preferences& prefs = engine().prefs();
  // Each mode has its own current level, so the key is built from the mode in force at the click.
  // The level is stored before gameplay is entered.
  const std::string key = keys::CurrentLevel(prefs.GetInt(keys::kTypeGame));
  prefs.SetInt(key, level);
  log::Debug("level selected: ", key, " = ", prefs.GetInt(key));
  if (MenuManager* menu = MenuManager::Instance()) menu->EnterGameplayOffline();
}

void SelectLevel::ButtonNext() {
  // Uses maxPage from the last Build: repeated presses stop at the last page, and a page beyond it
  // comes back to it.
  page = std::min(page + 1, maxPage);
  HandleSelectLevelUI2();
}

void SelectLevel::ButtonPrevious() {
  // Stops at page 0, which also brings a negative page back into range.
  page = std::max(page - 1, 0);
  HandleSelectLevelUI2();
}

void SelectLevel::Describe(TypeBuilder<SelectLevel>& t) {
  t.Field("parentLevel", &SelectLevel::parentLevel)
      .Field("buttonNext", &SelectLevel::buttonNext)
      .Field("buttonPrevious", &SelectLevel::buttonPrevious)
      .Field("page", &SelectLevel::page)
      .Field("maxPage", &SelectLevel::maxPage)
      .Call("HandleSelectLevelUI1", &SelectLevel::HandleSelectLevelUI1)
      .Call("HandleSelectLevelUI2", &SelectLevel::HandleSelectLevelUI2)
      .Call("SetCurrentLevel", &SelectLevel::SetCurrentLevel)
      .Call("ButtonNext", &SelectLevel::ButtonNext)
      .Call("ButtonPrevious", &SelectLevel::ButtonPrevious);
}

}  // namespace flipstick
