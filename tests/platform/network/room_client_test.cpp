// The game's room client against a real node on loopback: matchmaking as the online scenes
// do it, objects, messages (the sender's handler inside the send), motion, master switch,
// leaving, losing the service, and the embedded default.
#include "platform/network/wire/limits.h"
#include "platform/network/room_test_clients.h"

namespace flipstick::net::testing {
namespace {

using RoomClientTest = RoomClientFixture;

// EnterRoom tries a random join first and creates a room only after NoMatch, so the event lines
// show which path each client took. It also clears the log on entry, so they cover this entry
// alone.
TEST_F(RoomClientTest, FirstPlayerCreatesTheRoomTheSecondFindsIt) {
  TestClient& a = AddClient();
  EXPECT_STREQ(a.client.stateName(), "Disconnected");
  EnterRoom(a);
  EXPECT_TRUE(a.events.Has("random failed NoMatch"));
  EXPECT_TRUE(a.events.Has("created"));
  EXPECT_TRUE(a.client.isMasterClient());
  EXPECT_STREQ(a.client.stateName(), "Joined");

  TestClient& b = AddClient();
  EnterRoom(b);
  EXPECT_FALSE(b.events.Has("created"));
  EXPECT_EQ(b.client.roomName(), a.client.roomName());
  EXPECT_EQ(b.client.localActor(), 2);
  EXPECT_EQ(b.client.masterActor(), 1);
  EXPECT_FALSE(b.client.isMasterClient());
  // EnterRoom uses the key as both the name and the value of the room property.
  EXPECT_EQ(std::get<std::string>(b.client.roomProperties().at("KestravoTypeGame1SizeRoom2")), "KestravoTypeGame1SizeRoom2");
  // b being in the room does not mean a has heard of it yet, so a's player count is read only
  // after this event.
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has("entered 2"); }));
  EXPECT_EQ(a.client.playerCount(), 2);
  EXPECT_GE(a.client.roundTripMs(), 0);

  // Another size never meets them.
  TestClient& c = AddClient();
  EnterRoom(c, "KestravoTypeGame1SizeRoom4", 4);
  EXPECT_NE(c.client.roomName(), a.client.roomName());
}

// Checks made straight after a call, with no pumping between, prove that the sender's own handler
// ran inside it. What b sees needs a wait.
TEST_F(RoomClientTest, ObjectsAndMessagesReachEveryPeerAndTheSenderAtOnce) {
  TestClient& a = AddClient();
  EnterRoom(a);
  TestClient& b = AddClient();
  EnterRoom(b);

  const auto made = a.client.Instantiate("Skin1", {0, 1, 2}, {0, 0, 0, 1}, 0, false);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->owner, 1);
  // View ids are handed out in blocks of kViewsPerActor, so dividing by the block size gives the
  // owner's actor number, here 1.
  EXPECT_EQ(made->viewId / kViewsPerActor, 1);
  ASSERT_EQ(a.events.made.size(), 1u);  // the maker's own copy, made inside the call
  EXPECT_TRUE(a.events.made[0].local);
  EXPECT_TRUE(a.client.Controls(made->viewId));

  ASSERT_TRUE(a.client.SendRoomMessage(made->viewId, "SetIDStartPositionAndSkin",
                                       {made->viewId, int32_t(0), std::string("Ann")}, MessageTarget::AllBuffered));
  ASSERT_EQ(a.events.messages.size(), 1u);  // ran inside the send
  EXPECT_EQ(a.events.messages[0].sender, 1);

  ASSERT_TRUE(PumpUntil([&] { return !b.events.messages.empty(); }));
  // There is no separate wait for the object: the message is addressed to its view, so the object
  // must have reached b by the time the message does.
  ASSERT_EQ(b.events.made.size(), 1u);
  EXPECT_EQ(b.events.made[0].viewId, made->viewId);
  EXPECT_EQ(b.events.made[0].owner, 1);
  EXPECT_EQ(b.events.made[0].templatePath, "Skin1");
  EXPECT_EQ(b.events.made[0].position, (Vector3{0, 1, 2}));
  EXPECT_FALSE(b.events.made[0].local);
  EXPECT_FALSE(b.client.Controls(made->viewId));
  EXPECT_EQ(std::get<std::string>(b.events.messages[0].arguments.at(2)), "Ann");

  // b may not destroy a's object; the client does not even ask.
  EXPECT_FALSE(b.client.Destroy(made->viewId));
  EXPECT_TRUE(a.client.Destroy(made->viewId));
  EXPECT_TRUE(a.events.Has("destroy " + std::to_string(made->viewId)));
  ASSERT_TRUE(PumpUntil([&] { return b.events.Has("destroy " + std::to_string(made->viewId)); }));
  // Once b has processed the destroy, the view is gone for it and the send is turned down locally.
  EXPECT_FALSE(b.client.SendRoomMessage(made->viewId, "SyncScore", {int32_t(1)}, MessageTarget::All));
}

// Both clients write motion for the same view, but only its owner's may travel. The text of each
// state tells the writers apart.
TEST_F(RoomClientTest, MotionGoesFromTheOwnerToTheOthers) {
  TestClient& a = AddClient();
  EnterRoom(a);
  TestClient& b = AddClient();
  EnterRoom(b);
  const auto made = a.client.Instantiate("Skin1", {}, {0, 0, 0, 1}, 0, false);
  ASSERT_TRUE(made);
  a.client.SetSerializationRate(25);
  a.client.SetSendRate(50);
  int written = 0;
  a.events.onSerialize = [&] { a.client.WriteMotion(made->viewId, "state " + std::to_string(++written)); };
  b.events.onSerialize = [&] { b.client.WriteMotion(made->viewId, "forged"); };  // not b's: never sent
  // Waiting for three states shows that motion keeps flowing, not just that a first one arrived.
  ASSERT_TRUE(PumpUntil([&] { return b.events.motion.size() >= 3; }));
  for (const auto& [view, bytes] : b.events.motion) {
    EXPECT_EQ(view, made->viewId);
    EXPECT_EQ(bytes.rfind("state ", 0), 0u) << bytes;
  }
  // The owner gets neither its own states back nor anything b wrote.
  EXPECT_TRUE(a.events.motion.empty());
}

TEST_F(RoomClientTest, MasterSwitchHandsTheRoomObjectsOver) {
  TestClient& a = AddClient();
  EnterRoom(a, "KestravoTypeGame2SizeRoom4", 4);
  TestClient& b = AddClient();
  EnterRoom(b, "KestravoTypeGame2SizeRoom4", 4);
  // The last argument makes this a room object: its owner is 0 rather than an actor, and whoever
  // is master controls it.
  const auto target = a.client.Instantiate("Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true);
  ASSERT_TRUE(target);
  EXPECT_FALSE(b.client.Instantiate("Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true));  // not master
  ASSERT_TRUE(PumpUntil([&] { return b.events.made.size() == 1; }));
  EXPECT_EQ(b.events.made[0].owner, 0);
  EXPECT_FALSE(b.client.Controls(target->viewId));

  ASSERT_TRUE(a.client.LeaveRoom());
  // One wait covers both clients, since a's leaving and b's promotion may be noticed in either
  // order.
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has("left") && b.events.Has("master 2"); }));
  EXPECT_STREQ(a.client.stateName(), "ConnectedToServer");
  EXPECT_TRUE(b.events.Has("player left 1"));
  EXPECT_TRUE(b.client.isMasterClient());
  EXPECT_TRUE(b.client.Controls(target->viewId));  // the room's object stayed, now b's to run
  EXPECT_FALSE(b.events.Has("destroy " + std::to_string(target->viewId)));
  EXPECT_TRUE(b.client.Destroy(target->viewId));
}

// A closed room is tested both ways: a random join passes it over, and a join by name is refused.
TEST_F(RoomClientTest, ClosingTheRoomKeepsLateComersOut) {
  TestClient& a = AddClient();
  EnterRoom(a, "KestravoTypeGame0SizeRoom4", 4);
  ASSERT_TRUE(a.client.SetRoomOpen(false));
  // The open flag is read only after the property change has come back as an event.
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has("properties"); }));
  EXPECT_FALSE(a.client.roomOpen());
  TestClient& b = AddClient();
  EnterRoom(b, "KestravoTypeGame0SizeRoom4", 4);
  // Key and size are the same as a's, so only the closed flag keeps b from being matched there. b
  // ends up creating its own room.
  EXPECT_NE(b.client.roomName(), a.client.roomName());
  b.client.LeaveRoom();
  ASSERT_TRUE(PumpUntil([&] { return b.events.Has("left"); }));
  // The room holds one player of four, so the refusal can only be about its being closed, not
  // full.
  ASSERT_TRUE(b.client.JoinRoom(a.client.roomName()));
  ASSERT_TRUE(PumpUntil([&] { return b.events.Has("join failed RoomClosed"); }));
}

// The cause in the event separates the two endings: the client's own Disconnect, and a service
// that stops beneath it.
TEST_F(RoomClientTest, DisconnectingAndLosingTheServiceEndDisconnected) {
  TestClient& a = AddClient();
  EnterRoom(a);
  a.client.Disconnect();
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has("disconnected DisconnectByClient"); }));
  EXPECT_STREQ(a.client.stateName(), "Disconnected");

  TestClient& b = AddClient();
  EnterRoom(b);
  // This releases the fixture's host, which Settings() dereferences, so no client with default
  // settings can be added after this point.
  StopService();
  ASSERT_TRUE(PumpUntil([&] { return b.client.state() == ConnectionState::Disconnected; }));
  EXPECT_TRUE(b.events.Has("disconnected ShuttingDown")) << b.events.lines.back();
  // Losing the service also clears the room state, so no stale room or player count remains.
  EXPECT_FALSE(b.client.inRoom());
  EXPECT_EQ(b.client.playerCount(), 0);
}

TEST_F(RoomClientTest, TheNearestAnsweringRegionIsChosen) {
  OnlineSettings settings = Settings();
  const std::string live = settings.servers[0];
  // FreeUdpPort closes its socket before returning, which leaves nothing listening on that port.
  settings.servers = {"127.0.0.1:" + std::to_string(FreeUdpPort()), live};  // the first never answers
  settings.connectTimeout = 1.0f;
  TestClient& a = AddClient(settings);
  a.client.ConnectToBestRegion("1.5");
  // Read before any pumping: the state changes inside the call, while the answers are only handled
  // by Service.
  EXPECT_STREQ(a.client.stateName(), "PingingRegions");
  ASSERT_TRUE(PumpUntil([&] { return a.client.connected(); }));
  EXPECT_EQ(a.client.server(), live);

  // With no server answering at all, the attempt has to end in a failure event. The half-second
  // timeout keeps that well within the 10-second bound of the wait.
  OnlineSettings none;
  none.servers = {"127.0.0.1:" + std::to_string(FreeUdpPort())};
  none.connectTimeout = 0.5f;
  TestClient& b = AddClient(none);
  b.client.ConnectToBestRegion("1.5");
  ASSERT_TRUE(PumpUntil([&] { return b.events.Has("connect failed ServerUnreachable"); }));
  EXPECT_STREQ(b.client.stateName(), "Disconnected");
}

// With no servers configured, the first game hosts the service on the default port and the
// second joins it there.
TEST_F(RoomClientTest, WithNoServerTheFirstGameHostsAndTheNextJoins) {
  OnlineSettings local;
  // A free port stands in for the default one, so a service already running on this machine cannot
  // interfere.
  local.port = FreeUdpPort();
  local.connectTimeout = 0.5f;
  TestClient& a = AddClient(local);
  EnterRoom(a);
  EXPECT_EQ(a.client.server(), "127.0.0.1:" + std::to_string(local.port));
  // b gets the same settings and no hint that a is hosting. a stays in the fixture's list and is
  // still serviced while b connects.
  TestClient& b = AddClient(local);
  EnterRoom(b);
  EXPECT_EQ(b.client.roomName(), a.client.roomName());
}

}  // namespace
}  // namespace flipstick::net::testing

namespace flipstick::net::testing {
namespace {

// Interest groups as the client keeps them: set before connecting (sent after the Hello), or in
// a room (the group's buffered messages follow).
TEST_F(RoomClientTest, InterestGroupsChooseWhoseTrafficArrives) {
  const std::string key = "KestravoTypeGame1SizeRoom3";
  TestClient& a = AddClient();
  EnterRoom(a, key, 3);
  TestClient& b = AddClient();
  // The second list names the groups to start receiving. b asks before it connects, whereas c does
  // not ask until the end.
  b.client.SetInterestGroups({}, {3});
  EXPECT_TRUE(b.client.receivesGroup(3));
  EnterRoom(b, key, 3);
  TestClient& c = AddClient();
  EnterRoom(c, key, 3);
  // All three must be in the room before anything is sent, or c could miss Paint merely by being
  // late.
  ASSERT_TRUE(PumpUntil([&] { return a.client.playerCount() == 3; }));

  // The fifth argument puts the object in group 3, and messages sent on its view follow that
  // group.
  const auto grouped = a.client.Instantiate("Skin1", {0, 1, 2}, {0, 0, 0, 1}, 3, false);
  ASSERT_TRUE(grouped);
  ASSERT_TRUE(a.client.SendRoomMessage(grouped->viewId, "Paint", {int32_t(7)}, MessageTarget::AllBuffered));
  ASSERT_TRUE(a.client.SendRoomMessage(1, "Barrier", {}, MessageTarget::All));  // group 0: reaches all
  // Barrier is sent after Paint, so once c has it, a missing Paint means it was held back rather
  // than still on its way.
  ASSERT_TRUE(PumpUntil([&] { return b.events.Has("message Barrier") && c.events.Has("message Barrier"); }));
  EXPECT_TRUE(b.events.Has("message Paint"));
  EXPECT_FALSE(c.events.Has("message Paint"));
  EXPECT_TRUE(c.events.Has("make " + std::to_string(grouped->viewId)));  // the object itself reaches everyone

  c.client.SetInterestGroups({}, {3});
  // Paint was sent before c joined the group and is not sent again, so it can only come from the
  // room's buffer.
  ASSERT_TRUE(PumpUntil([&] { return c.events.Has("message Paint"); }));
}

}  // namespace
}  // namespace flipstick::net::testing
