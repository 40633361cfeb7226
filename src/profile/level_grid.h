#pragma once
// The level panel: a page of nine level entries of the selected mode with next and previous
// page buttons. Only unlocked levels can be pressed (a locked one shows its lock); pressing one
// stores it as the mode's current level and enters offline play through the menu.
#include <vector>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Button;

class LevelGrid : public Component {
 public:
  static constexpr int kPageSize = 9;

  // Parent of the entries; each entry's first child carries its button, the second its number,
  // and an optional third is the lock shown on a locked level.
  Ref<Object> parentLevel;
  Ref<Button> buttonNext, buttonPrevious;
  int page = 0;
  int maxPage = 0;

  void OnStart() override { ShowCurrentLevelPage(); }

  // Builds the grid on the page of the mode's current level (the menu calls it on a mode change).
  void ShowCurrentLevelPage();
  // Builds the grid for the page already in `page`.
  void ShowPage();
  void SetCurrentLevel(int level);
  void ButtonNext();
  void ButtonPrevious();

  static void Describe(TypeBuilder<LevelGrid>& t);

 private:
  void Build(bool pageFromCurrentLevel);

  int maxLevel = 99;  // level indices 0..98 are counted when sizing the pages
  struct Attached {
    Ref<Button> button;
    int id;  // Button::HandlerId
  };
  std::vector<Attached> attached_;  // handlers of the last build, removed by the next
};

}  // namespace flipstick
