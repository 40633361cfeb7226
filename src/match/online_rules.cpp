/*
 * Turns a snapshot of the room's players into places, end-of-match decisions and rating changes,
 * keeping nothing between calls. The racing and flipping checks take the front entry as the
 * leader, so their list must already be sorted by value, highest first. The survival functions
 * only count, so any order will do.
 */
#include "match/online_rules.h"

#include <algorithm>
#include <array>

namespace flipstick {

std::vector<Standing> ByValueDescending(std::vector<Standing> players) {
  // Tied players still get separate places: with values 4, 7, 4 the earlier 4 comes second and the
  // later one third.
  std::stable_sort(players.begin(), players.end(), [](const Standing& a, const Standing& b) { return a.value > b.value; });
  return players;
}

std::vector<Standing> StillPlayingFirst(std::vector<Standing> players) {
  std::stable_partition(players.begin(), players.end(), [](const Standing& p) { return p.state != PlayerState::Ended; });
  return players;
}

int PlaceOfLocal(const std::vector<Standing>& ordered) {
  for (size_t i = 0; i < ordered.size(); ++i)
    if (ordered[i].local) return static_cast<int>(i) + 1;
  return 0;
}

namespace {
int CountEnded(const std::vector<Standing>& players) {
  return static_cast<int>(std::count_if(players.begin(), players.end(), [](const Standing& p) { return p.state == PlayerState::Ended; }));
}

// The local player leads and is the only one still playing.
bool LocalLeadsAlone(const std::vector<Standing>& ordered) {
  const int n = static_cast<int>(ordered.size());
  // With n - 1 ended and the front one Playing, the front is the one left. A last player at 40
  // behind an ended 55 plays on.
  return n > 0 && CountEnded(ordered) == n - 1 && ordered.front().state == PlayerState::Playing && ordered.front().local;
}

// An empty list passes as all ended, 0 == 0, so both checks below return true for it.
bool AllEnded(const std::vector<Standing>& players) { return CountEnded(players) == static_cast<int>(players.size()); }
}  // namespace

bool RaceIsOver(const std::vector<Standing>& byDistance, int listEntries) {
  return LocalLeadsAlone(byDistance) || AllEnded(byDistance) || listEntries == 1;
}

bool FlipsAreOver(const std::vector<Standing>& byFlips, int listEntries) {
  // Flip counts are whole numbers held as floats, so being ahead takes one full flip: 6 against 5
  // does, 5 against 5 does not.
  const bool strictlyAhead = byFlips.size() >= 2 && byFlips[0].value >= byFlips[1].value + 1.0f;
  return (LocalLeadsAlone(byFlips) && strictlyAhead) || AllEnded(byFlips) || listEntries == 1;
}

namespace {
bool Out(const Standing& p) { return p.value >= static_cast<float>(kSurvivalLives); }
}  // namespace

SurvivalTick JudgeSurvival(const std::vector<Standing>& players, int listEntries) {
  SurvivalTick tick;
  const auto local = std::find_if(players.begin(), players.end(), [](const Standing& p) { return p.local; });
  const int n = static_cast<int>(players.size());
  const int out = static_cast<int>(std::count_if(players.begin(), players.end(), Out));
  tick.localOut = local != players.end() && Out(*local);
  tick.lastAlive = local != players.end() && !Out(*local) && out == n - 1;
  tick.over = tick.lastAlive || out == n || listEntries == 1;
  return tick;
}

int SurvivalPlace(const std::vector<Standing>& players) {
  // The local player must already be out, or it counts itself and lands one place too low. Out
  // with two alive gives 3.
  return 1 + static_cast<int>(std::count_if(players.begin(), players.end(), [](const Standing& p) { return !Out(p); }));
}

int EloChange(int sizeRoom, int place) {
  static constexpr std::array<int, 2> kTwo{5, -3};
  static constexpr std::array<int, 4> kFour{10, 5, -2, -6};
  static constexpr std::array<int, 6> kSix{15, 9, 4, -2, -7, -12};
  const auto pick = [place](const auto& row) {
    // Place 0, an unlisted local player, gives no change instead of reading before the row. Place
    // 3 of four reads row[2], -2.
    return place >= 1 && place <= static_cast<int>(row.size()) ? row[static_cast<size_t>(place - 1)] : 0;
  };
  switch (sizeRoom) {
    case 2: return pick(kTwo);
    case 4: return pick(kFour);
    case 6: return pick(kSix);
    default: return 0;
  }
}

std::string RatingLabel(int rating, int change) {
  // to_string writes the minus itself, so only gains and zero need a sign added.
  return std::to_string(rating) + (change >= 0 ? "[+" : "[") + std::to_string(change) + "]";
}

bool AdvanceMatchClock(float& clock, float matchSeconds) {
  clock += kTickSeconds;
  return clock >= matchSeconds;
}

}  // namespace flipstick
