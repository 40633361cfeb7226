#pragma once
// The plain rules of an online match, apart from the components so they can be checked on
// their own: the rating table, the end conditions of each mode over the room's standings, the
// finishing places, and the master client's match clock.
#include <string>
#include <vector>

#include "core/match_mode.h"

namespace flipstick {

// One player of the room as the online tick sees it.
struct Standing {
  float value = 0;  // the mode's measure: distance, flips, lives lost, or destroy score
  PlayerState state = PlayerState::Waiting;
  bool local = false;  // this device's player
  int index = -1;      // where it stands in the list the standings were made from
};

// Ordered by value, highest first; equal values keep their order (stable).
std::vector<Standing> ByValueDescending(std::vector<Standing> players);
// Players still playing first, then the finished ones, each group in its order.
std::vector<Standing> StillPlayingFirst(std::vector<Standing> players);
// The local player's 1-based place in an ordering, 0 when it is not in it.
int PlaceOfLocal(const std::vector<Standing>& ordered);

// Whether the local player ends the match, from the standings ordered by the mode's measure
// and the number of entries left in the room's player list (a player alone ends it).
// Racing: the only one still racing leads, or everybody has finished.
bool RaceIsOver(const std::vector<Standing>& byDistance, int listEntries);
// Flipping: as racing, but the last one still flipping must be strictly ahead of the second.
bool FlipsAreOver(const std::vector<Standing>& byFlips, int listEntries);

// Survival (values are lives lost; three put a player out).
inline constexpr int kSurvivalLives = 3;
struct SurvivalTick {
  bool localOut = false;   // the local player is out: its match ends on this device alone
  bool lastAlive = false;  // the local player is the last one alive: it takes the win
  bool over = false;       // the local player ends the match for everyone
};
SurvivalTick JudgeSurvival(const std::vector<Standing>& players, int listEntries);
// 1 + the players still alive (the last survivor counted itself out before the end).
int SurvivalPlace(const std::vector<Standing>& players);

// The rating change of a finished match by room size and place: 0 outside the table.
int EloChange(int sizeRoom, int place);
// "1005[+5]", "997[-3]", "1000[+0]".
std::string RatingLabel(int rating, int change);
// Quitting the application in a started match costs this much rating.
inline constexpr int kQuitPenalty = 15;

// The match clock of the timed modes counts ticks: each adds 0.2 s (single precision), and
// the match ends in the tick whose sum reaches the match length. With 90 s that is the 451st.
inline constexpr float kTickSeconds = 0.2f;
// Adds one tick; true when the clock has reached `matchSeconds`.
bool AdvanceMatchClock(float& clock, float matchSeconds);

}  // namespace flipstick
