/*
 * Slides two markers along a bar while an online match is being played, one for the local thrower
 * and one for another. The first such frame looks up both throwers and the road length; later
 * frames only turn distances into positions.
 */
#include "match/race_progress.h"

#include <cmath>
#include <vector>

#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "platform/widgets/widgets.h"
#include "throw/match_link.h"
#include "throw/throw_object.h"

namespace flipstick {

float RaceProgress::MarkerX(float minX, float maxX, float distance, float roadLength) {
  // The marker arrives 2 units before the road's end: distance 50 on a road of 102 gives 0.5,
  // halfway along.
  float t = distance / (roadLength - 2.0f);
  // Distance 0 on a road of exactly 2 is 0/0, and NaN would pass both comparisons of the clamp.
  if (std::isnan(t)) t = 0.0f;
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return minX + (maxX - minX) * t;
}

void RaceProgress::OnFrame() {
  const MatchLink* match = MatchLink::Current();
  if (!match || !match->mode().online || match->state() != MatchState::Playing) return;
  if (!found_) {
    found_ = true;
    std::vector<ThrowObject*> players;
    engine().FindObjectsOfType<ThrowObject>(players);
    // With several other throwers, the last one found stays the opponent.
    for (ThrowObject* p : players) (p->isLocalPlayer ? player_ : opponent_) = p;
    roadLength_ = match->roadLength();
    return;  // the markers move from the next frame
  }
  // A marker whose player has gone stays where it was.
  const auto place = [&](const Ref<WidgetRect>& marker, const Ref<ThrowObject>& who) {
    WidgetRect* rect = marker.get();
    const ThrowObject* thrown = who.get();
    if (!rect || !thrown) return;
    rect->anchoredPosition = Vec2(MarkerX(minPosX, maxPosX, thrown->distance, roadLength_), rect->anchoredPosition.y);
  };
  place(playerMarker, player_);
  place(opponentMarker, opponent_);
}

void RaceProgress::Describe(TypeBuilder<RaceProgress>& t) {
  t.Field("minPosX", &RaceProgress::minPosX)
      .Field("maxPosX", &RaceProgress::maxPosX)
      .Field("playerMarker", &RaceProgress::playerMarker)
      .Field("opponentMarker", &RaceProgress::opponentMarker);
}

}  // namespace flipstick
