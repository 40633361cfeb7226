#pragma once
// Online racing: two markers on a small track, the local player's and one opponent's, each
// placed along it in proportion to the distance its player has covered. They reach the end of
// the track 2 units short of the road length, where the online goal stands. The markers stay
// where the scene put them until the match is played; the players are found on its first frame
// and kept (with several opponents, one of them is shown).
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class ThrowObject;
class WidgetRect;

class RaceProgress : public Component {
 public:
  float minPosX = 0, maxPosX = 0;  // the track's start and end, in the markers' parent space
  Ref<WidgetRect> playerMarker, opponentMarker;

  void OnFrame() override;
  static void Describe(TypeBuilder<RaceProgress>& t);

  // The marker's x for a distance on a road of `roadLength`.
  static float MarkerX(float minX, float maxX, float distance, float roadLength);

 private:
  bool found_ = false;
  Ref<ThrowObject> player_, opponent_;
  float roadLength_ = 0;
};

}  // namespace flipstick
