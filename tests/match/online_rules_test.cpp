// The plain rules of an online match: the rating table, the end conditions of each mode, the
// places, and the master's match clock.
#include <gtest/gtest.h>

#include "core/labels.h"
#include "match/online_rules.h"

namespace flipstick::testing {
namespace {

// Feeds hand-built Standing lists and plain numbers to the rule functions, with no engine, scene
// or room behind them. The racing and flipping rows arrive already sorted highest first, the order
// ByValueDescending yields, while the survival rows are unsorted because there the value is a
// count of lives lost. The ordering test then covers the sorting itself and the local player's
// place in the result. The last test pins down a rounding effect that decides on which tick a
// match ends.
constexpr PlayerState kPlaying = PlayerState::Playing;
constexpr PlayerState kEnded = PlayerState::Ended;

// Local and Other differ only in the last flag, which marks the player on this device. The rules
// are judged from that player's side, so swapping the two helpers in a row changes the expected
// result.
Standing Local(float value, PlayerState state) { return {value, state, true}; }
Standing Other(float value, PlayerState state) { return {value, state, false}; }

TEST(OnlineRules, RatingChangesByRoomSizeAndPlace) {
  struct Case {
    // Only rooms of 2, 4 and 6 change a rating. The last row of cases holds what must give 0: a
    // room size without a table (3 or 0), and a place below 1 or beyond the room size, such as
    // place 3 of 2 or place 7 of 6.
    int size, place, change;
  } cases[] = {
      {2, 1, 5},  {2, 2, -3}, {4, 1, 10}, {4, 2, 5},   {4, 3, -2},  {4, 4, -6},
      {6, 1, 15}, {6, 2, 9},  {6, 3, 4},  {6, 4, -2},  {6, 5, -7},  {6, 6, -12},
      {2, 3, 0},  {3, 1, 0},  {0, 1, 0},  {6, 0, 0},   {6, 7, 0},   {4, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(EloChange(c.size, c.place), c.change) << c.size << " players, place " << c.place;

  // The change is printed beside the rating and not added to it: 1005 and 5 give 1005[+5], not
  // 1010. Zero takes a plus sign too.
  EXPECT_EQ(RatingLabel(1005, 5), "1005[+5]");
  EXPECT_EQ(RatingLabel(997, -3), "997[-3]");
  EXPECT_EQ(RatingLabel(1000, 0), "1000[+0]");
  for (const auto& [place, label] : {std::pair{1, "1ST"}, {2, "2ND"}, {3, "3RD"}, {4, "4TH"}, {6, "6TH"}})
    EXPECT_EQ(PlaceLabel(place), label);
}

TEST(OnlineRules, EndConditionsOfRacingAndFlipping) {
  // The two end rules part ways on a narrow lead. With the opponent finished on 3, a local player
  // still playing on 3 or 3.5 ends a race but not a flipping match; on 5 both end. A local player
  // who trails a finished opponent plays on in either mode.
  struct Case {
    const char* what;
    std::vector<Standing> ordered;  // by the mode's measure, highest first
    // Passed apart from the list, though it equals the list's length in each row here. A single
    // entry ends both modes even while that player is still playing.
    int listEntries;
    bool raceOver, flipsOver;
  } cases[] = {
      {"both still playing", {Local(5, kPlaying), Other(3, kPlaying)}, 2, false, false},
      {"the opponent is out and the local player leads", {Local(5, kPlaying), Other(3, kEnded)}, 2, true, true},
      {"the local player trails the finished opponent", {Other(5, kEnded), Local(3, kPlaying)}, 2, false, false},
      {"tied with the finished opponent", {Local(3, kPlaying), Other(3, kEnded)}, 2, true, false},
      {"ahead by less than one", {Local(3.5f, kPlaying), Other(3, kEnded)}, 2, true, false},
      {"everybody has finished", {Other(5, kEnded), Local(3, kEnded)}, 2, true, true},
      {"alone in the list", {Local(0, kPlaying)}, 1, true, true},
      {"the opponent leads alone: it is its peer's to end", {Other(5, kPlaying), Local(3, kEnded)}, 2, false, false},
      {"one of three still playing and leading", {Local(9, kPlaying), Other(5, kEnded), Other(1, kEnded)}, 3, true, true},
      {"two of three still playing", {Local(9, kPlaying), Other(5, kPlaying), Other(1, kEnded)}, 3, false, false},
  };
  for (const Case& c : cases) {
    // Adds the row's description to a failure message, since the two checks below would otherwise
    // report the same line for every row.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RaceIsOver(c.ordered, c.listEntries), c.raceOver);
    EXPECT_EQ(FlipsAreOver(c.ordered, c.listEntries), c.flipsOver);
  }
}

TEST(OnlineRules, SurvivalIsJudgedByLivesLost) {
  struct Case {
    const char* what;
    std::vector<Standing> players;  // lives lost
    int listEntries;
    // An end needs either a last survivor or nobody left: in the row where everybody is out, over
    // is true while lastAlive is false. localOut alone does not end the match, as the others may
    // still be playing.
    bool localOut, lastAlive, over;
    // The expected place is the number of players still playing plus one, with the local player
    // counted while it plays. Three playing give 4, two give 3, and a lone survivor gets 2 until
    // it is marked as ended.
    int place;
  } cases[] = {
      {"nobody is out", {Local(1, kPlaying), Other(2, kPlaying), Other(0, kPlaying)}, 3, false, false, false, 4},
      {"the local player is out first", {Local(3, kEnded), Other(2, kPlaying), Other(0, kPlaying)}, 3, true, false, false, 3},
      {"the local player outlived the others", {Local(2, kPlaying), Other(3, kEnded), Other(3, kEnded)}, 3, false, true, true, 2},
      {"everybody is out", {Local(3, kEnded), Other(3, kEnded)}, 2, true, false, true, 1},
      {"alone", {Local(0, kPlaying)}, 1, false, true, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SurvivalTick tick = JudgeSurvival(c.players, c.listEntries);
    EXPECT_EQ(tick.localOut, c.localOut);
    EXPECT_EQ(tick.lastAlive, c.lastAlive);
    EXPECT_EQ(tick.over, c.over);
    EXPECT_EQ(SurvivalPlace(c.players), c.place);
  }
  // The last survivor counts itself out before the end, and so takes first place.
  EXPECT_EQ(SurvivalPlace({Local(3, kEnded), Other(3, kEnded), Other(3, kEnded)}), 1);
}

TEST(OnlineRules, OrderingsAreStable) {
  std::vector<Standing> players = {Other(2, kEnded), Local(5, kPlaying), Other(5, kEnded), Other(7, kPlaying)};
  // Stamps each entry with its starting position, so that the order after sorting can be read back
  // as a list of numbers.
  for (size_t i = 0; i < players.size(); ++i) players[i].index = static_cast<int>(i);
  const auto indices = [](const std::vector<Standing>& ordered) {
    std::vector<int> out;
    for (const Standing& s : ordered) out.push_back(s.index);
    return out;
  };
  // The values 2, 5, 5, 7 at positions 0 to 3 become 7, 5, 5, 2, which is 3, 1, 2, 0. The local
  // player at position 1 therefore comes second.
  const std::vector<Standing> byValue = ByValueDescending(players);
  EXPECT_EQ(indices(byValue), (std::vector<int>{3, 1, 2, 0}));  // the tie keeps the list's order
  EXPECT_EQ(PlaceOfLocal(byValue), 2);
  EXPECT_EQ(indices(StillPlayingFirst(byValue)), (std::vector<int>{3, 1, 2, 0}));
  // From the unsorted list the players still playing (1 and 3) move to the front and the finished
  // ones (0 and 2) follow, each group in its earlier order. A sort that isn't stable could pass by
  // luck, so keep at least two entries in each group.
  EXPECT_EQ(indices(StillPlayingFirst(players)), (std::vector<int>{1, 3, 0, 2}));
  // A list without the local player gives 0, which no real place uses, since places start at 1.
  EXPECT_EQ(PlaceOfLocal({Other(1, kPlaying)}), 0);
}

// The clock counts ticks of 0.2 s in single precision: 450 of them fall just short of 90 s.
TEST(OnlineRules, TheMatchClockEndsAtTheFourHundredAndFiftyFirstTick) {
  float clock = 0.0f;
  int ticks = 0;
  bool over = false;
  // The bound of 1000 ticks keeps a clock that never ends from hanging the test; the count check
  // then fails instead.
  while (!over && ticks < 1000) {
    over = AdvanceMatchClock(clock, 90.0f);
    ++ticks;
  }
  EXPECT_EQ(ticks, 451);
  float sum = 0.0f;
  // Repeats the addition by hand to show where the extra tick comes from: 0.2 has no exact binary
  // form, and the rounding errors leave the sum below 90 after 450 additions. A clock that
  // multiplied a tick count, or used double precision, could end on another tick.
  for (int i = 0; i < 450; ++i) sum += 0.2f;
  EXPECT_LT(sum, 90.0f);
}

}  // namespace
}  // namespace flipstick::testing
