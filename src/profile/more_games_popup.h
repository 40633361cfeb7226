#pragma once
// A popup that features one of our twenty other games, the next one each time it is created
// (also across launches): its cover and name, and a button to its store page.
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Button;
class Image;
class Text;

class MoreGamesPopup : public Component {
 public:
  static constexpr int kGameCount = 20;
  static constexpr int kFirstRunGame = 19;

  // Entry i is game i of the store link table; both lists hold kGameCount entries.
  std::vector<std::string> listCover;  // pictures in content/pictures
  std::vector<std::string> listNameGame;
  Ref<Image> coverImage;
  Ref<Text> nameGameText;
  Ref<Button> buttonLinkToStore;

  void OnStart() override;
  void LinkToStore(int idGame);
  // The game shown by this popup, -1 before its first frame.
  int shownGame() const { return shownGame_; }

  static void Describe(TypeBuilder<MoreGamesPopup>& t);

 private:
  int shownGame_ = -1;
};

}  // namespace flipstick
