#pragma once
// The name entry panel: gives the player a name on the first run (typed, or a generated
// "PLAYER#" name when cancelled) and lets them change it later.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class InputField;

class NameEntry : public Component {
 public:
  static constexpr size_t kShortestName = 3;
  static constexpr size_t kLongestName = 12;  // UTF-16 code units, as typed

  Ref<InputField> inputField;

  // Hides the panel it sits on once the player has a name, shows it otherwise. It must sit on
  // an object that is active when the menu starts, so that a later rename is not hidden.
  void OnStart() override;
  void OnSubmit();
  void OnCancel();
  static void Describe(TypeBuilder<NameEntry>& t);
};

}  // namespace flipstick
