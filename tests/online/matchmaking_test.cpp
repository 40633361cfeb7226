// Matchmaking and the connection labels over the in-process room: the mode key and version,
// who meets whom, the room size kept as chosen, and the label formats.
#include <deque>

#include <gtest/gtest.h>

#include "core/preference_keys.h"
#include "online/connection_labels.h"
#include "online/matchmaking.h"
#include "online/room_link.h"
#include "platform/room/room_scene.h"
#include "platform/widgets/widgets.h"
#include "support/engine_fixture.h"
#include "support/fake_room.h"

namespace flipstick::testing {
namespace {

// Checks matchmaking from its pure naming functions up to whole engines that share an in-process
// room hub. The fixture writes a small game to a temporary folder, and each player is a separate
// engine whose mode and room size are set as preferences before the online scene loads. From there
// the scene's own components connect, enter a room and update the labels, while the tests only
// advance frames and look at the outcome. Time moves only through Frames or a direct RunFrame, so
// a result needs enough rounds before it is read.
TEST(MatchmakingNames, ModeKeyVersionAndRoomSize) {
  EXPECT_EQ(ModeKey(0, 2), "KestravoTypeGame0SizeRoom2");
  EXPECT_EQ(ModeKey(1, 2), "KestravoTypeGame1SizeRoom2");
  EXPECT_EQ(ModeKey(2, 6), "KestravoTypeGame2SizeRoom6");
  // The parts are joined as whole numbers, so 12 stays 12 and the version is not a decimal
  // fraction.
  EXPECT_EQ(GameVersion(1, 5), "1.5");
  EXPECT_EQ(GameVersion(1, 12), "1.12");
  // The menu's choice is kept; an unset or broken size plays in a room of two.
  EXPECT_EQ(ChosenRoomSize(4), 4);
  EXPECT_EQ(ChosenRoomSize(6), 6);
  EXPECT_EQ(ChosenRoomSize(0), 2);
  EXPECT_EQ(ChosenRoomSize(-3), 2);
  // Sizes above the range are cut to 255 rather than replaced by 2, unlike zero and negative ones.
  EXPECT_EQ(ChosenRoomSize(1000), 255);
}

TEST(ConnectionLabels, Formats) {
  // A space goes before each capital, the first one included, so every label starts with a space.
  // The status label test below relies on that leading space.
  EXPECT_EQ(SpacedStateName("ConnectedToServer"), " Connected To Server");
  EXPECT_EQ(SpacedStateName("Joined"), " Joined");
  // One dot is added per third of a second and the count wraps after three: 0.34 is just past one
  // third and gives one dot, 0.7 is past two thirds and gives two, and 1.34 is past four thirds
  // and gives none. The values sit just beside the thirds to avoid rounding on the boundary.
  EXPECT_EQ(ConnectingDots(0.0f), "");
  EXPECT_EQ(ConnectingDots(0.33f), "");
  EXPECT_EQ(ConnectingDots(0.34f), " .");
  EXPECT_EQ(ConnectingDots(0.7f), " . .");
  EXPECT_EQ(ConnectingDots(1.0f), " . . .");
  EXPECT_EQ(ConnectingDots(1.34f), "");  // back to none after four thirds
  EXPECT_EQ(PingLabel(87), "PING: 87");
  EXPECT_EQ(PingLabel(0), "PING: 0");
}

class MatchmakingTest : public ::testing::Test {
 protected:
  using Player = RoomPeerEngine;

  void SetUp() override {
    // The order of the scenes matters: Online stands second, so its build index is 1, and the
    // version check in the first room test depends on that.
    content_.Write("build.json", R"({"scenes": ["Menu", "Online"]})");
    content_.Write("scenes/Menu.json", R"({"objects": []})");
    content_.Write("scenes/Online.json", R"({"objects": [
      {"name": "Room", "components": [{"type": "Matchmaking"}]},
      {"name": "Status", "components": [{"type": "Text"}, {"type": "ConnectionStatusLabel", "statusNetworkText": "Status"}]},
      {"name": "Ping", "components": [{"type": "Text"}, {"type": "PingLabel"}]}]})");
    content_.Write("templates/Marker.json", R"({"name": "Marker", "components": [{"type": "NetworkView"}]})");
  }

  Player& Start(int typeGame, int sizeRoom) {
    Player& p = players_.emplace_back(StartRoomPeer(hub_, content_.path()));
    // The preferences must be in place before the scene loads, because its Matchmaking component
    // takes the mode and size from them.
    p.engine->prefs().SetInt(keys::kTypeGame, typeGame);
    p.engine->prefs().SetInt(keys::kSizeRoom, sizeRoom);
    EXPECT_TRUE(p.engine->LoadSceneNow("Online"));
    return p;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // The room delivers before the engines run, so what a player sends during its frame reaches
      // the others in the next round at the earliest. That is why joining takes several rounds.
      hub_.Settle();
      for (Player& p : players_) p.engine->RunFrame(1.0f / 60.0f);
    }
  }
  // Expects the object and its Text to exist; a misspelt name dereferences null instead of failing
  // a check.
  static std::string Label(Player& p, const char* object) { return p.engine->Find(object)->GetComponent<Text>()->text; }

  TempDir content_;
  // Declared before the players so that it is destroyed after them, as members go in reverse order
  // and the peers were started on this hub.
  FakeRoomHub hub_;
  // A deque keeps references valid when a player is added at the end, so the Player& from an
  // earlier Start stays usable. A vector could move its elements.
  std::deque<Player> players_;
};

TEST_F(MatchmakingTest, TheFirstMakesARoomForItsModeAndSizeAndTheSecondJoinsIt) {
  Player& a = Start(1, 4);
  Frames(3);
  ASSERT_TRUE(a.link->inRoom());
  EXPECT_TRUE(a.link->isMasterClient());
  EXPECT_EQ(a.link->gameVersion, "1.1");  // the scene's build index
  EXPECT_EQ(a.engine->prefs().GetString(keys::kModeGame), "KestravoTypeGame1SizeRoom4");
  EXPECT_EQ(a.engine->prefs().GetInt(keys::kSizeRoom), 4) << "the room size chosen in the menu is kept";
  Player& b = Start(1, 4);
  Frames(3);
  EXPECT_TRUE(b.link->inRoom());
  EXPECT_EQ(a.link->playerCount(), 2);
}

TEST_F(MatchmakingTest, OtherSizesAndModesNeverMeet) {
  Player& a = Start(1, 2);
  Frames(3);
  ASSERT_TRUE(a.link->inRoom());
  Player& b = Start(1, 4);  // same mode, other size
  Player& c = Start(0, 2);  // other mode, same size
  Frames(3);
  EXPECT_FALSE(b.link->inRoom());
  EXPECT_FALSE(c.link->inRoom());
  EXPECT_EQ(a.link->playerCount(), 1);
}

TEST_F(MatchmakingTest, TheStatusLabelShowsTheStateUntilTheRoomThenStops) {
  Player& a = Start(0, 2);
  a.engine->RunFrame(1.0f / 60.0f);  // the connect request is made on the first frame
  EXPECT_EQ(Label(a, "Status"), " Connected To Server");
  Frames(3);
  ASSERT_TRUE(a.link->inRoom());
  // Searching backwards from position 0 can only match at the start, so this is a prefix test and
  // leaves room for text after the state name.
  EXPECT_EQ(Label(a, "Status").rfind(" Joined", 0), 0u);
  EXPECT_FALSE(a.engine->Find("Status")->GetComponent<ConnectionStatusLabel>()->enabled());
  EXPECT_EQ(Label(a, "Ping"), "PING: 1");
}

TEST_F(MatchmakingTest, ASecondOnlineSceneOnTheSameConnectionFindsARoomAgain) {
  Player& a = Start(0, 2);
  Frames(3);
  ASSERT_TRUE(a.link->inRoom());
  a.engine->LoadScene("Online");  // a restart: the room is left with the scene
  Frames(4);
  EXPECT_TRUE(a.link->inRoom()) << "no connected event comes on a live connection; the scene asks by itself";
}

TEST_F(MatchmakingTest, PlayCodeReachesTheRoomThroughTheLinkTheSceneInstalls) {
  Player& a = Start(2, 2);
  Frames(3);
  ASSERT_TRUE(a.link->inRoom());
  // Current takes no engine, so this test runs a single player and there is no question whose link
  // it returns.
  RoomLink* room = RoomLink::Current();
  ASSERT_NE(room, nullptr);
  EXPECT_TRUE(room->IsMasterClient());
  // The fixture writes only templates/Marker.json, so the folders in this path play no part in
  // finding the template.
  Object* owned = room->InstantiateOwnedObject("Gameplay4/Object/Marker", Vec3(1, 0, 0), kIdentityRotation);
  Object* shared = room->InstantiateRoomObject("Gameplay4/Object/Marker", Vec3(2, 0, 0), kIdentityRotation);
  ASSERT_NE(owned, nullptr);
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(owned->GetComponent<NetworkView>()->ownerActor, a.link->localActor());
  EXPECT_TRUE(shared->GetComponent<NetworkView>()->roomOwned);
  room->DestroyRoomObject(*owned);
  // Read straight after the call with no frame between, so the object must be marked at once and
  // still be readable.
  EXPECT_TRUE(owned->destroyed());
  a.engine->LoadScene("Menu");
  Frames(1);
  EXPECT_EQ(RoomLink::Current(), nullptr) << "the link goes with its scene";
}

}  // namespace
}  // namespace flipstick::testing
