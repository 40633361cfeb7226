// Online matches as players play them: real game processes (headless, driven through the
// automation protocol) on the real room service, on a free loopback port. From the menu through
// the search and the countdown into play, with every player's object on every screen, and a
// throw seen on the other screen as its owner threw it.
#include <cmath>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "support/online_players.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

const std::string kStatus = "Canvas/Online/SearchingForPlayer/Status";
const std::string kEndPlace = "Canvas/Online/EndGameMultiplayerPanel/Card/Position";
const std::string kEndRating = "Canvas/Online/EndGameMultiplayerPanel/Card/Elo";
const std::string kEndCoins = "Canvas/Online/EndGameMultiplayerPanel/Card/CoinRow/Coin";
const std::string kSearchTime = "Canvas/Online/SearchingForPlayer/TimeSearchingForPlayer/Time";
constexpr float kTeleportDistance = 2.0f;  // a copy further than this from its owner jumps

std::string MatchState(OnlineGame& g) {
  const Json r = g.Send({{"op", "get"}, {"path", "GameManager"}, {"component", "MatchManager"}, {"field", "state"}});
  return r.value("value", "<no match>");
}

std::string PlayerState(OnlineGame& g) {
  const Json r = g.Send({{"op", "get"}, {"path", g.OwnPlayer()}, {"component", "ThrowObject"}, {"field", "state"}});
  return r.value("value", "<no player>");
}

float Distance(OnlineGame& g) {
  const Json r = g.Send({{"op", "get"}, {"path", g.OwnPlayer()}, {"component", "ThrowObject"}, {"field", "distance"}});
  return r.value("value", -1.0f);
}

double Gap(const Position& a, const Position& b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

class OnlineMatchE2E : public ::testing::Test {
 protected:
  void Seat(int players) {
    table_ = std::make_unique<OnlineTable>(players);
    ASSERT_TRUE(table_->serverRunning()) << table_->server().log();
  }
  bool AllIn(const std::string& scene) {
    for (OnlineGame* g : table_->playing())
      if (g->scene() != scene) return false;
    return true;
  }
  bool AllPlaying() {
    for (OnlineGame* g : table_->playing())
      if (MatchState(*g) != "Playing") return false;
    return true;
  }
  // Every player in the online scene of `typeGame`, the countdown over.
  void StartMatch(int typeGame, int sizeRoom, const std::string& scene) {
    table_->EnterFromMenu(typeGame, sizeRoom);
    ASSERT_TRUE(table_->StepUntil([&] { return AllIn(scene); }, 180)) << "the menu's fade never loaded " << scene;
    // Connecting, matching and the countdown take the room's time: paced, 15 s at most.
    ASSERT_TRUE(table_->StepUntil([&] { return AllPlaying(); }, 900, true)) << "the match never started: " << Statuses();
  }
  std::string Statuses() {
    std::string all;
    for (OnlineGame* g : table_->playing()) all += "\n  " + g->name() + ": " + MatchState(*g) + ", \"" + g->Text(kStatus) + "\"";
    return all;
  }
  bool AllEnded() {
    for (OnlineGame* g : table_->playing())
      if (g->Text(kEndPlace) == "<not shown>") return false;
    return true;
  }
  // A short, steady throw forward by `g`, then three seconds of everyone's play.
  void ThrowForward(OnlineGame& g) {
    g.Swipe({400, 600}, {650, 1200}, 8, [&] {
      for (OnlineGame* other : table_->playing())
        if (other != &g) other->Step(1);
    });
    table_->Step(180);
  }
  // What a finished match shows and stores on `g`.
  void ExpectEnd(OnlineGame& g, const std::string& place, int rating, int change) {
    SCOPED_TRACE(g.name());
    EXPECT_EQ(g.Text(kEndPlace), place);
    const std::string label = std::to_string(rating) + (change >= 0 ? "[+" : "[") + std::to_string(change) + "]";
    EXPECT_EQ(g.Text(kEndRating), label);
    EXPECT_EQ(g.Pref("Elo"), rating);
    EXPECT_EQ(g.Pref("ResultElo"), change);
    EXPECT_EQ(MatchState(g), "Ended");
    // The coins shown are the coins paid.
    EXPECT_EQ(g.Text(kEndCoins), std::to_string(g.Pref("Coin").get<int>()));
  }
  std::unique_ptr<OnlineTable> table_;
};

// The first player searches alone (the room's count, the timer, the dots), the second joins,
// and both count down "READY", "START" together into play, each with both objects.
TEST_F(OnlineMatchE2E, TwoPlayersFromTheMenuSearchCountDownAndPlayTogether) {
  Seat(2);
  OnlineGame& first = table_->game(0);
  OnlineGame& second = table_->game(1);
  first.EnterFromMenu(1, 2);
  std::string status;
  for (int i = 0; i < 200 && status.rfind("SEARCHING FOR PLAYER [1/2]", 0) != 0; ++i) {
    first.Step(3);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the room's time: 10 s at most
    status = first.Text(kStatus);
  }
  EXPECT_EQ(first.scene(), "Gameplay2Multiplayer");
  EXPECT_EQ(first.Pref("ModeGame"), "KestravoTypeGame1SizeRoom2");
  ASSERT_EQ(status.rfind("SEARCHING FOR PLAYER [1/2]", 0), 0u) << status;
  first.Step(70);  // more than a second alone
  EXPECT_EQ(first.Text(kSearchTime), "00:01");
  EXPECT_EQ(first.Text("Canvas/Online/Ping").rfind("PING: ", 0), 0u);
  const std::string dots = first.Text(kStatus).substr(std::string("SEARCHING FOR PLAYER [1/2]").size());
  EXPECT_TRUE(dots == "" || dots == " ." || dots == " . ." || dots == " . . .") << dots;
  EXPECT_EQ(MatchState(first), "SearchingForPlayers");

  second.EnterFromMenu(1, 2);
  bool ready[2] = {false, false}, started[2] = {false, false};
  ASSERT_TRUE(table_->StepUntil([&] {
    for (int i = 0; i < 2; ++i) {
      const std::string s = table_->game(i).Text(kStatus);
      ready[i] |= s == "READY";
      started[i] |= s == "START";
    }
    return AllPlaying();
  }, 900, true)) << "the match never started: " << Statuses();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(ready[i]) << i;
    EXPECT_TRUE(started[i]) << i;
    // The search group went with the countdown.
    EXPECT_EQ(table_->game(i).Text(kStatus), "<not shown>");
  }
  // Both objects on both screens, each owned by its player.
  const std::string own1 = first.OwnPlayer(), own2 = second.OwnPlayer();
  ASSERT_FALSE(own1.empty());
  ASSERT_FALSE(own2.empty());
  EXPECT_NE(own1, own2);
  for (OnlineGame* g : {&first, &second}) {
    const auto players = g->Players();
    EXPECT_EQ(players.size(), 2u);
    EXPECT_TRUE(players.contains(own1) && players.contains(own2));
  }
}

// A throw on one screen, seen on the other: the copy follows the owner's object within the
// teleport distance all the way and comes to rest where the owner's did.
TEST_F(OnlineMatchE2E, ARemoteCopyFollowsItsOwnersThrowAndLandsWhereItLanded) {
  Seat(2);
  StartMatch(0, 2, "Gameplay1Multiplayer");
  OnlineGame& thrower = table_->game(0);
  OnlineGame& watcher = table_->game(1);
  const std::string object = thrower.OwnPlayer();
  ASSERT_FALSE(object.empty());
  table_->Step(30, true);  // the owner's object settles after the countdown
  double largest = 0;
  auto measure = [&] {
    watcher.Step(1);
    const auto owner = thrower.Players(), copy = watcher.Players();
    ASSERT_TRUE(owner.contains(object) && copy.contains(object)) << object << " " << owner.size() << " " << copy.size() << " " << (copy.empty() ? "" : copy.begin()->first);
    largest = std::max(largest, Gap(owner.at(object), copy.at(object)));
    std::this_thread::sleep_for(std::chrono::microseconds(16667));
  };
  const Position before = thrower.Players().at(object);
  thrower.Swipe({400, 600}, {650, 1350}, 8, measure);
  for (int f = 0; f < 200; ++f) {
    thrower.Step(1);
    measure();
  }
  const Position landed = thrower.Players().at(object);
  EXPECT_GT(Gap(before, landed), 1.0) << "the throw did not carry the object";
  table_->Step(20, true);
  const double rest = Gap(thrower.Players().at(object), watcher.Players().at(object));
  std::printf("motion: largest gap between the owner's object and its copy %.3f units; at rest %.4f\n", largest, rest);
  RecordProperty("largest_gap", std::to_string(largest));
  EXPECT_LT(largest, kTeleportDistance);
  EXPECT_LT(rest, 0.02);
}

}  // namespace
}  // namespace flipstick::testing

namespace flipstick::testing {
namespace {

// Racing: both throw until their plays end (a hazard or the goal); the farther is first.
TEST_F(OnlineMatchE2E, ARaceEndsWhenBothHaveRunWithTheFartherFirstAndTheOtherSecond) {
  Seat(2);
  StartMatch(0, 2, "Gameplay1Multiplayer");
  OnlineGame& racer = table_->game(0);
  OnlineGame& idler = table_->game(1);
  // Both race: each throws while its play runs, until the goal or a hazard ends it, or the
  // one still racing leads.
  for (int round = 0; round < 60 && !AllEnded(); ++round)
    for (OnlineGame* g : {&racer, &idler})
      if (PlayerState(*g) == "Playing") ThrowForward(*g);
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 300)) << "the race never ended: " << Statuses();
  const float far0 = Distance(racer), far1 = Distance(idler);
  std::printf("race: %.1f and %.1f units\n", far0, far1);
  OnlineGame& winner = far0 >= far1 ? racer : idler;
  OnlineGame& second = far0 >= far1 ? idler : racer;
  ExpectEnd(winner, "1ST", 1005, 5);
  ExpectEnd(second, "2ND", 997, -3);
  EXPECT_GT(winner.Pref("Coin").get<int>(), 0);
  // The menu shows the new rating.
  ASSERT_TRUE(second.Click("Canvas/Online/EndGameMultiplayerPanel/Card/MenuButton"));
  table_->Step(90);
  EXPECT_EQ(second.scene(), "Menu");
  EXPECT_EQ(second.Text("Canvas/Profile/Elo"), "ELO: 997[-3]");
}
// Flipping against the master's clock: the one with flips is first when the 90 s run out.
TEST_F(OnlineMatchE2E, AFlippingMatchEndsOnTheClockWithTheFlipperFirst) {
  Seat(2);
  StartMatch(1, 2, "Gameplay2Multiplayer");
  OnlineGame& flipper = table_->game(0);
  OnlineGame& idler = table_->game(1);
  for (int i = 0; i < 3; ++i) ThrowForward(flipper);
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 60 * 100)) << "the clock never ended the match: " << Statuses();
  ExpectEnd(flipper, "1ST", 1005, 5);
  ExpectEnd(idler, "2ND", 997, -3);
}

// Destroy against the clock: both end together, each placed once.
TEST_F(OnlineMatchE2E, ADestroyMatchEndsOnTheClockWithEveryPlaceGivenOnce) {
  Seat(2);
  StartMatch(2, 2, "Gameplay4Multiplayer");
  for (int i = 0; i < 4; ++i) ThrowForward(table_->game(0));
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 60 * 100)) << "the clock never ended the match: " << Statuses();
  const bool firstWon = table_->game(0).Text(kEndPlace) == "1ST";
  ExpectEnd(table_->game(0), firstWon ? "1ST" : "2ND", firstWon ? 1005 : 997, firstWon ? 5 : -3);
  ExpectEnd(table_->game(1), firstWon ? "2ND" : "1ST", firstWon ? 997 : 1005, firstWon ? -3 : 5);
}

// Four players in a room of four: every place once, each rated by the four-player row.
TEST_F(OnlineMatchE2E, FourPlayersInARoomOfFourAreEachPlacedOnceAndRatedByTheirRow) {
  Seat(4);
  StartMatch(1, 4, "Gameplay2Multiplayer");
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(table_->game(i).Players().size(), 4u);
    EXPECT_EQ(table_->game(i).Pref("SizeRoom"), 4);
  }
  ThrowForward(table_->game(2));
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 60 * 100)) << "the clock never ended the match: " << Statuses();
  const std::map<std::string, int> change{{"1ST", 10}, {"2ND", 5}, {"3RD", -2}, {"4TH", -6}};
  std::set<std::string> places;
  for (size_t i = 0; i < 4; ++i) {
    const std::string place = table_->game(i).Text(kEndPlace);
    ASSERT_TRUE(change.contains(place)) << place;
    places.insert(place);
    ExpectEnd(table_->game(i), place, 1000 + change.at(place), change.at(place));
  }
  EXPECT_EQ(places.size(), 4u);
}

// A player quits mid-race: the other plays on alone, is placed first at once, and the quitter's
// profile is charged the quit.
TEST_F(OnlineMatchE2E, APlayerWhoQuitsMidMatchLeavesTheOtherPlacedAndIsCharged) {
  Seat(2);
  StartMatch(0, 2, "Gameplay1Multiplayer");
  ThrowForward(table_->game(0));
  EXPECT_EQ(table_->Quit(1), 0);
  OnlineGame& stayer = table_->game(0);
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 600, true)) << "the one left was never placed: " << Statuses();
  ExpectEnd(stayer, "1ST", 1005, 5);
  EXPECT_EQ(table_->game(1).StoredPref("Elo"), 985);
}

// A player quits during the countdown: charged 15 points; the other still starts, and ends first.
TEST_F(OnlineMatchE2E, APlayerWhoQuitsDuringTheCountdownIsChargedFifteenPoints) {
  Seat(2);
  table_->EnterFromMenu(1, 2);
  ASSERT_TRUE(table_->StepUntil([&] { return table_->game(1).Text(kStatus) == "READY"; }, 900, true)) << Statuses();
  EXPECT_EQ(MatchState(table_->game(1)), "Starting");
  EXPECT_EQ(table_->Quit(1), 0);
  EXPECT_EQ(table_->game(1).StoredPref("Elo"), 985);
  OnlineGame& stayer = table_->game(0);
  ASSERT_TRUE(table_->StepUntil([&] { return AllEnded(); }, 600, true)) << "the one left was stuck: " << Statuses();
  ExpectEnd(stayer, "1ST", 1005, 5);
}

// Survival is not in the menu; its online scene, loaded by name (as `--scene` does), still
// matches two players and plays survival.
TEST_F(OnlineMatchE2E, SurvivalOnlineLoadedByNameMatchesTwoPlayersIntoSurvival) {
  Seat(2);
  for (OnlineGame* g : table_->playing()) {
    g->SetInt("SizeRoom", 2);
    ASSERT_EQ(g->Send({{"op", "load"}, {"scene", "Gameplay3Multiplayer"}})["ok"], true);
  }
  ASSERT_TRUE(table_->StepUntil([&] { return AllPlaying(); }, 900, true)) << "the match never started: " << Statuses();
  for (OnlineGame* g : table_->playing()) {
    EXPECT_EQ(g->Send({{"op", "get"}, {"path", "GameManager"}, {"component", "MatchManager"}, {"field", "mode"}})["value"],
              "Survival");
    EXPECT_EQ(g->Players().size(), 2u);
  }
}

}  // namespace
}  // namespace flipstick::testing
