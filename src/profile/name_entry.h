#pragma once
// The name entry panel: gives the player a name on the first run (typed, or a generated
// "PLAYER#" name when cancelled) and lets them change it later. A name of the wrong length is
// refused with the reason under the field, until the name is edited.
#include <optional>
#include <string>

#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class InputField;
class Text;

class NameEntry : public Component {
 public:
  static constexpr size_t kShortestName = 3;
  static constexpr size_t kLongestName = 12;  // UTF-16 code units, as typed

  Ref<InputField> inputField;
  Ref<Text> reasonText;  // why the last name was refused; empty otherwise

  // Hides the panel it sits on once the player has a name, shows it otherwise. It must sit on
  // an object that is active when the menu starts, so that a later rename is not hidden.
  void OnStart() override;
  void OnFrame() override;
  // The panel has just been shown: the field takes the typing (the caret shows), no old reason.
  void Open();
  void OnSubmit();
  void OnCancel();
  static void Describe(TypeBuilder<NameEntry>& t);

  // The reason a name of `length` UTF-16 code units is refused, or nothing when it is accepted.
  static std::optional<std::string> RefusalReason(size_t length);

 private:
  void Close();
  std::optional<std::string> refusedName_;  // the text the reason is about
};

}  // namespace flipstick
