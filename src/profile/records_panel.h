#pragma once
// The menu's records panel (the RANK button): the player's own bests of every mode and the
// online rating, read from the profile each time the panel opens.
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Text;

class RecordsPanel : public Component {
 public:
  Ref<Text> distanceText, flipsText, timeText, scoreText, ratingText;

  void OnStart() override { Refresh(); }
  void Refresh();
  static void Describe(TypeBuilder<RecordsPanel>& t);
};

}  // namespace flipstick
