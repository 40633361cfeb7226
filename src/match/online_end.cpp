// The end of an online match on every peer: the local play still running is settled, the
// destroy mode's spent objects go, and the end panel shows the local player's place, the coins
// of the match and the new rating, which is stored. Quitting the application in a started
// match costs rating instead.
#include "core/labels.h"
#include "core/preference_keys.h"
#include "core/saturating.h"
#include "match/match_hud.h"
#include "match/match_manager.h"
#include "platform/log/log.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

Routine MatchManager::ShowOnlineEnd() {
  // A play still running when the match ends pays for what it reached, as a finished one does.
  if (ThrowObject* local = player_.get()) local->SettleAtMatchEnd();
  // Spent destroy-mode objects are cleared over a little more than half a second, as the
  // replacements that were on their way arrive; the other modes only wait as long.
  for (const float wait : {0.1f, 0.1f, 0.4f}) {
    if (mode_.is(GameMode::Destroy)) RemoveSpentObjects();
    co_await WaitSeconds{wait};
  }
  if (connectionLost_) SettleLostMatch();
  else SettleOnlineMatch();
}

void MatchManager::RemoveSpentObjects() {
  // Straight to the room, not through "DestroyMultiplayer": its handler keeps every object of
  // a finished match on the end screen. Each peer removes the objects it owns.
  RoomLink* room = RoomLink::Current();
  if (!room) return;
  std::vector<ThrowObject*> thrown;
  engine().FindObjectsOfType<ThrowObject>(thrown);
  for (ThrowObject* t : thrown)
    if (t->state == PlayerState::Spent && t->isLocalPlayer) room->DestroyRoomObject(t->object());
}

int MatchManager::LocalPlace() const {
  const std::vector<ThrowObject*> players = RoomThrowers();
  if (players.size() == 1) return 1;  // alone in the room: first, whatever the score
  const std::vector<Standing> standings = Standings(players);
  if (mode_.is(GameMode::Survival)) return SurvivalPlace(standings);
  return PlaceOfLocal(ByValueDescending(standings));
}

void MatchManager::SettleOnlineMatch() {
  Preferences& prefs = engine().prefs();
  // The rating and its change are saved together.
  Preferences::Batch saveTogether(prefs);
  ThrowObject* local = player_.get();
  // Not in the room's list (its object went): the place it last had.
  if (const int place = LocalPlace(); place > 0) {
    place_ = place;
    if (local) local->place = place;
  } else if (local) {
    place_ = local->place;
  }
  const int change = EloChange(prefs.GetInt(keys::kSizeRoom), place_);
  const int rating = SaturatingAdd(prefs.GetInt(keys::kElo), change);
  prefs.SetInt(keys::kElo, rating);
  prefs.SetInt(keys::kResultElo, change);
  log::Info("online match over: place ", place_, ", rating ", RatingLabel(rating, change));
  if (MatchHud* panels = hud()) panels->ShowOnlineEnd(PlaceLabel(place_), coins_, RatingLabel(rating, change));
}

void MatchManager::SettleLostMatch() {
  // The others decide the places among themselves; this player keeps its rating (the match was
  // not finished, nor left on purpose) and the coins its play earned. The place shown is the
  // one it held when the connection went, if the match had started.
  const int rating = engine().prefs().GetInt(keys::kElo);
  const int known = playStarted_ ? LocalPlace() : 0;
  log::Info("online match over: connection lost, rating ", rating);
  if (MatchHud* panels = hud()) {
    panels->ShowOnlineEndTitle("CONNECTION LOST");
    panels->ShowOnlineEnd(known > 0 ? PlaceLabel(known) : "-", coins_, RatingLabel(rating, 0));
  }
}

void MatchManager::OnApplicationQuit() {
  // Leaving a match that has started (the countdown too) by quitting costs rating; the exit
  // and restart buttons, only offered before the start and after the end, cost nothing.
  if (!mode_.online || (state_ != MatchState::Starting && state_ != MatchState::Playing)) return;
  Preferences& prefs = engine().prefs();
  prefs.SetInt(keys::kElo, SaturatingAdd(prefs.GetInt(keys::kElo), -kQuitPenalty));
}

}  // namespace flipstick
