/*
 * Rebuilds a page of level entries from the preferences. Build counts the unlocked levels, settles
 * the page, replaces the click handlers of the last build, fills the entries and sets the page
 * buttons. A press goes through SetCurrentLevel, which stores the level and then asks the menu to
 * start offline play.
 */
#include "profile/level_grid.h"
#include "platform/widgets/widgets.h"
#include "platform/content/component_types.h"

#include <algorithm>
#include <limits>

#include "core/saturating.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "profile/menu_manager.h"
#include "core/preference_keys.h"

namespace flipstick {

namespace {

Object* Child(Object& parent, size_t index) {
  Transform* child = parent.transform().GetChild(index);
  return child ? &child->object() : nullptr;
}

void SetInteractable(const Ref<Button>& button, bool interactable) {
  if (Button* b = button.get()) b->interactable = interactable;
}

}  // namespace

void LevelGrid::ShowCurrentLevelPage() { Build(true); }
void LevelGrid::ShowPage() { Build(false); }

void LevelGrid::Build(bool pageFromCurrentLevel) {
  Preferences& prefs = engine().prefs();
  auto mode = [&] { return prefs.GetInt(keys::kTypeGame); };

  int unlocked = 0;
  for (int i = 0; i < maxLevel; ++i)
    if (prefs.GetString(keys::LevelMode(mode(), i)) == keys::kOK) ++unlocked;
  // An index, not a count: 20 unlocked levels give 20 / 9 = 2, so the pages run from 0 to 2.
  maxPage = unlocked / kPageSize;
  // A page far past the grid (a huge stored level) shows as any page past the last one; it is
  // kept low enough that its level numbers still fit.
  constexpr int kFarthestPage = (std::numeric_limits<int32_t>::max() - 1000) / kPageSize;
  // Picks the page of the level after the stored one: a stored 8 gives 9 / 9 = 1, the page of
  // levels 9 to 17. The saturating add keeps a huge stored level from overflowing.
  if (pageFromCurrentLevel)
    page = std::clamp(SaturatingAdd(prefs.GetInt(keys::CurrentLevel(mode())), 1) / kPageSize, -kFarthestPage, kFarthestPage);

  // Without this, a button reused by the next page would also start the level it showed before.
  for (const Attached& a : attached_)
    if (Button* b = a.button.get()) b->RemoveClickHandler(a.id);
  attached_.clear();

  if (Object* parent = parentLevel.get()) {
    for (size_t k = 0; k < parent->transform().childCount(); ++k) {
      Object* entry = Child(*parent, k);
      // On page 2 the third entry has k = 2, so its level is 2 + 18 = 20 and its label reads 21.
      const int level = static_cast<int>(k) + kPageSize * page;
      Object* buttonObject = Child(*entry, 0);
      Object* labelObject = Child(*entry, 1);
      Object* lockObject = Child(*entry, 2);
      const bool unlocked = prefs.GetString(keys::LevelMode(mode(), level)) == keys::kOK;
      if (Button* button = buttonObject ? buttonObject->GetComponent<Button>() : nullptr) {
        // The level is captured now: the entry plays what it showed when it was built.
        const Ref<LevelGrid> self(this);
        // The handler holds a Ref and checks it when pressed, so it does nothing once the grid is
        // gone. The id is kept for the next build to remove it.
        attached_.push_back({button, button->AddClickHandler([self, level] {
                               if (LevelGrid* grid = self.get()) grid->SetCurrentLevel(level);
                             })});
        button->interactable = unlocked;
      }
      // The lock should be active exactly when the level is locked, so equal flags mean it has to
      // be switched.
      if (lockObject && lockObject->activeSelf() == unlocked) lockObject->SetActive(!unlocked);
      if (Text* label = labelObject ? labelObject->GetComponent<Text>() : nullptr)
        label->text = std::to_string(level + 1);
    }
  }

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

// Stores the level as given; Build does the unlock check by disabling the button. The store comes
// first because entering play leaves the menu.
void LevelGrid::SetCurrentLevel(int level) {
  Preferences& prefs = engine().prefs();
  const std::string key = keys::CurrentLevel(prefs.GetInt(keys::kTypeGame));
  prefs.SetInt(key, level);
  log::Debug("level selected: ", key, " = ", prefs.GetInt(key));
  if (MenuManager* menu = MenuManager::Instance()) menu->EnterGameplayOffline();
}

void LevelGrid::ButtonNext() {
  // From a page past the last one this steps back to maxPage.
  page = std::min(page + 1, maxPage);
  ShowPage();
}

void LevelGrid::ButtonPrevious() {
  page = std::max(page - 1, 0);
  ShowPage();
}

void LevelGrid::Describe(TypeBuilder<LevelGrid>& t) {
  t.Field("parentLevel", &LevelGrid::parentLevel)
      .Field("buttonNext", &LevelGrid::buttonNext)
      .Field("buttonPrevious", &LevelGrid::buttonPrevious)
      .Field("page", &LevelGrid::page)
      .Field("maxPage", &LevelGrid::maxPage)
      .Call("ShowCurrentLevelPage", &LevelGrid::ShowCurrentLevelPage)
      .Call("ShowPage", &LevelGrid::ShowPage)
      .Call("SetCurrentLevel", &LevelGrid::SetCurrentLevel)
      .Call("ButtonNext", &LevelGrid::ButtonNext)
      .Call("ButtonPrevious", &LevelGrid::ButtonPrevious);
}

}  // namespace flipstick
