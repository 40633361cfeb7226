// The room rules of one node: rooms, matching, actors, master client, the late-join cache and
// clean-up on leave.
#include <algorithm>

#include "server/room_test_peers.h"

namespace flipstick::server::testing {
namespace {

using net::MatchingMode;
using net::PacketType;
using net::Reason;

using RoomRules = RoomServiceFixture;

TEST_F(RoomRules, CreatorIsActorOneAndMasterOfARoomTheServiceNames) {
  const PeerId a = CreateRoom();
  const auto joined = Got<net::Joined>(a);
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_TRUE(joined[0].created);
  // An empty name in CreateRoom leaves the choice of name to the service.
  EXPECT_FALSE(joined[0].room.empty());
  EXPECT_EQ(joined[0].actor, 1);
  EXPECT_EQ(joined[0].master, 1);
  EXPECT_EQ(joined[0].maxPlayers, 2);
  EXPECT_EQ(joined[0].actors, std::vector<int32_t>{1});
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("created") != std::string::npos; }));
}

TEST_F(RoomRules, CreateAndJoinRefusals) {
  const PeerId a = Connect();
  // A room for zero players is refused and leaves no trace: `a` is still outside and the name
  // still free, so the next create succeeds.
  Send(a, net::CreateRoom{"hall", 0, {}, {}, true, true});
  // One seat, taken by the creator, so the room is full from the start.
  Send(a, net::CreateRoom{"hall", 1, {}, {}, true, true});
  const PeerId b = Connect();
  Send(b, net::CreateRoom{"hall", 2, {}, {}, true, true});  // name taken
  Send(b, net::JoinRoom{"hall"});                           // full (1 player)
  Send(b, net::JoinRoom{"nowhere"});
  const PeerId other = Connect("1.6");
  Send(other, net::JoinRoom{"hall"});                       // another game version: not there
  // The room is also full, but `a` hears AlreadyInRoom: its own state is judged before the room's.
  Send(a, net::JoinRoom{"hall"});                           // already inside

  const auto failedA = Got<net::Failed>(a);
  ASSERT_EQ(failedA.size(), 2u);
  EXPECT_EQ(failedA[0].reason, Reason::BadValue);
  EXPECT_EQ(failedA[1].reason, Reason::AlreadyInRoom);
  const auto failedB = Got<net::Failed>(b);
  // Each refusal leaves `b` outside a room, so its next request is judged by itself and the
  // answers arrive in sending order.
  ASSERT_EQ(failedB.size(), 3u);
  EXPECT_EQ(failedB[0].reason, Reason::NameTaken);
  EXPECT_EQ(failedB[1].reason, Reason::RoomFull);
  EXPECT_EQ(failedB[2].reason, Reason::RoomNotFound);
  ASSERT_EQ(Got<net::Failed>(other).size(), 1u);
  EXPECT_EQ(Got<net::Failed>(other)[0].reason, Reason::RoomNotFound);
}

TEST_F(RoomRules, ClosedRoomTakesNobodyAndReopens) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"hall", 4, {{"k", std::string("k")}}, {"k"}, true, true});
  // The fields are properties, open and visible. No value means "leave as it is", so this closes
  // the room without touching its visibility.
  Send(a, net::SetRoomProperties{{}, false, std::nullopt});
  const PeerId b = Connect();
  Send(b, net::JoinRoom{"hall"});
  // The terms fit the room exactly, so only its being closed can rule it out. A join by name is
  // told RoomClosed, while matching just passes the room over and answers NoMatch.
  Send(b, net::JoinRandomRoom{{{"k", std::string("k")}}, 4, MatchingMode::FillRoom});
  const auto failed = Got<net::Failed>(b);
  ASSERT_EQ(failed.size(), 2u);
  EXPECT_EQ(failed[0].reason, Reason::RoomClosed);
  EXPECT_EQ(failed[1].reason, Reason::NoMatch);
  Send(a, net::SetRoomProperties{{}, true, std::nullopt});
  Send(b, net::JoinRoom{"hall"});
  EXPECT_EQ(RoomOf(b), "hall");
}

TEST_F(RoomRules, NoMatchIsAnAnswerNotALoggedError) {
  const size_t before = logs.size();
  const PeerId a = JoinRandom();
  const auto failed = Got<net::Failed>(a);
  ASSERT_EQ(failed.size(), 1u);
  // The answer names the request it belongs to, so a client can tell a failed match from other
  // failures.
  EXPECT_EQ(failed[0].operation, PacketType::JoinRandomRoom);
  EXPECT_EQ(failed[0].reason, Reason::NoMatch);
  EXPECT_EQ(logs.size(), before + 1);  // only the connect line
}

// Rooms a joiner must never meet: another mode, another size, another game version, hidden,
// full, or with the key only among the unlisted properties.
TEST_F(RoomRules, RandomJoinNeverMeetsARoomOfOtherTerms) {
  struct Case {
    const char* what;
    net::CreateRoom room;
    std::string version;
  };
  // The joiner asks for a property that has this text as both name and value. Each room below
  // departs from the joiner's terms in one respect, so each case tests one condition of the
  // matching.
  const std::string key = "KestravoTypeGame1SizeRoom2";
  // The room fields are name, seats, properties, the properties listed for the lobby, open and
  // visible. "Full" needs no second player: the room has one seat and its creator sits in it.
  const std::vector<Case> cases = {
      {"other mode", {"", 2, {{"KestravoTypeGame0SizeRoom2", std::string("KestravoTypeGame0SizeRoom2")}}, {"KestravoTypeGame0SizeRoom2"}, true, true}, "1.5"},
      {"same key, other value", {"", 2, {{key, std::string("x")}}, {key}, true, true}, "1.5"},
      {"value of another type", {"", 2, {{key, int32_t(1)}}, {key}, true, true}, "1.5"},
      {"other size", {"", 4, {{key, key}}, {key}, true, true}, "1.5"},
      {"other version", {"", 2, {{key, key}}, {key}, true, true}, "1.6"},
      {"hidden", {"", 2, {{key, key}}, {key}, true, false}, "1.5"},
      {"closed", {"", 2, {{key, key}}, {key}, false, true}, "1.5"},
      {"not listed for the lobby", {"", 2, {{key, key}}, {}, true, true}, "1.5"},
      {"full", {"", 1, {{key, key}}, {key}, true, true}, "1.5"},
  };
  for (const Case& c : cases) {
    const PeerId owner = Connect(c.version);
    Send(owner, c.room);
    // If a room had not been made, the missing match below would prove nothing.
    ASSERT_FALSE(RoomOf(owner).empty()) << c.what;
  }
  // A refused joiner enters no room, so the three modes face the same nine rooms.
  for (MatchingMode mode : {MatchingMode::FillRoom, MatchingMode::SerialMatching, MatchingMode::RandomMatching}) {
    const PeerId joiner = JoinRandom(key, 2, mode);
    EXPECT_TRUE(RoomOf(joiner).empty()) << int(mode);
    ASSERT_EQ(Got<net::Failed>(joiner).size(), 1u);
    EXPECT_EQ(Got<net::Failed>(joiner)[0].reason, Reason::NoMatch);
  }
  // Size 0 asks for any size: the room of four now fits.
  const PeerId any = Connect();
  // The other eight rooms still fail on their own terms; only the size was wrong for the room of
  // four.
  Send(any, net::JoinRandomRoom{{{key, key}}, 0, MatchingMode::FillRoom});
  EXPECT_FALSE(RoomOf(any).empty());
}

TEST_F(RoomRules, FillRoomTakesTheFullestThenTheOldest) {
  const std::string key = "KestravoTypeGame0SizeRoom4";
  // Players in first, second and third over the test: 1,1,1 at the start; 2,1,1 after the first
  // match; 2,3,1 after two joins by name; 2,4,1 and then 3,4,1 after the last two matches.
  const PeerId first = CreateRoom(key, 4);
  const PeerId second = CreateRoom(key, 4);
  const PeerId third = CreateRoom(key, 4);
  // Equally full: the oldest.
  EXPECT_EQ(RoomOf(JoinRandom(key, 4, MatchingMode::FillRoom)), RoomOf(first));
  // Now the first holds two: it stays the choice; fill it up, then the second is fullest.
  const PeerId extra = Connect();
  // Joining by name sets the head count without using the matching under test.
  Send(extra, net::JoinRoom{RoomOf(second)});
  Send(Connect(), net::JoinRoom{RoomOf(second)});  // second: 3 players
  EXPECT_EQ(RoomOf(JoinRandom(key, 4, MatchingMode::FillRoom)), RoomOf(second));  // now full
  // The second room has more players but no free seat, so fullness is compared only among rooms
  // that can still take someone.
  EXPECT_EQ(RoomOf(JoinRandom(key, 4, MatchingMode::FillRoom)), RoomOf(first));   // 2 > 1
  (void)third;
}

TEST_F(RoomRules, SerialMatchingSpreadsJoinersOverTheRoomsInTurn) {
  const std::string key = "KestravoTypeGame2SizeRoom6";
  const std::string r1 = RoomOf(CreateRoom(key, 6));
  const std::string r2 = RoomOf(CreateRoom(key, 6));
  const std::string r3 = RoomOf(CreateRoom(key, 6));
  std::vector<std::string> got;
  // Each room ends with its creator and two joiners, 3 of 6 seats, so none fills up and drops out
  // of the rotation.
  for (int i = 0; i < 6; ++i) got.push_back(RoomOf(JoinRandom(key, 6, MatchingMode::SerialMatching)));
  // The turn starts at the oldest room and goes back to it after the newest.
  EXPECT_EQ(got, (std::vector<std::string>{r1, r2, r3, r1, r2, r3}));
}

TEST_F(RoomRules, RandomMatchingChoosesOnlyAmongMatchingRoomsAndReachesEach) {
  const std::string key = "KestravoTypeGame1SizeRoom6";
  std::set<std::string> rooms;
  for (int i = 0; i < 3; ++i) rooms.insert(RoomOf(CreateRoom(key, 6)));
  // A room of the same size under another key: a draw that ignored the key could land here and
  // would fail the check in the loop.
  CreateRoom("KestravoTypeGame0SizeRoom6", 6);
  std::set<std::string> chosen;
  // Three rooms with five free seats each take exactly 15 joiners, so every draw finds a room and
  // all three are full at the end. A 16th joiner would get NoMatch, and the empty room name would
  // fail the assertion.
  for (int i = 0; i < 15; ++i) {
    const std::string room = RoomOf(JoinRandom(key, 6, MatchingMode::RandomMatching));
    ASSERT_TRUE(rooms.count(room)) << room;
    chosen.insert(room);
  }
  EXPECT_EQ(chosen, rooms);  // with this seed every room is reached
}

TEST_F(RoomRules, ActorNumbersFollowJoinOrderAndAreNeverReused) {
  const auto peers = PeersIn("hall", 5, 3);
  const PeerId a = peers[0], b = peers[1], c = peers[2];
  EXPECT_EQ(ActorOf(b), 2);
  EXPECT_EQ(ActorOf(c), 3);
  // The list in the joined answer includes the joiner itself.
  EXPECT_EQ(Got<net::Joined>(c)[0].actors, (std::vector<int32_t>{1, 2, 3}));
  // `a` hears of actors 2 and 3 but not of itself.
  ASSERT_EQ(Got<net::ActorJoined>(a).size(), 2u);
  EXPECT_EQ(Got<net::ActorJoined>(a)[1].actor, 3);
  Send(b, net::LeaveRoom{});
  EXPECT_EQ(Got<net::Left>(b).size(), 1u);
  ASSERT_EQ(Got<net::ActorLeft>(c).size(), 1u);
  EXPECT_EQ(Got<net::ActorLeft>(c)[0].actor, 2);
  // Number 2 is free again, yet `b` comes back as 4. View ids are built from the actor number, so
  // a reused number would put a newcomer's objects in the id range of the actor that left.
  Send(b, net::JoinRoom{"hall"});
  EXPECT_EQ(ActorOf(b), 4);
}

TEST_F(RoomRules, MasterPassesToTheLowestActorLeftAndEveryoneHears) {
  const auto peers = PeersIn("hall", 4, 3);
  const PeerId a = peers[0], b = peers[1], c = peers[2];
  EXPECT_EQ(Got<net::Joined>(c)[0].master, 1);
  Send(b, net::LeaveRoom{});
  EXPECT_TRUE(Got<net::MasterChanged>(c).empty());  // a non-master leaving changes nothing
  // Here the connection ends without a LeaveRoom, and the role must pass on all the same. Actor 2
  // has already gone, so the lowest number left is 3.
  Disconnect(a);
  ASSERT_EQ(Got<net::MasterChanged>(c).size(), 1u);
  EXPECT_EQ(Got<net::MasterChanged>(c)[0].actor, 3);
  EXPECT_EQ(service_.FindRoom("hall")->master(), 3);
}

TEST_F(RoomRules, RoomClosesWithItsLastPlayerAndItsNameIsFreeAgain) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"hall", 2, {}, {}, true, true});
  Disconnect(a);
  EXPECT_EQ(service_.FindRoom("hall"), nullptr);
  EXPECT_EQ(service_.roomCount(), 0u);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("room hall closed") != std::string::npos; }));
  // A room or directory listing left behind would answer this create with NameTaken.
  const PeerId b = Connect();
  Send(b, net::CreateRoom{"hall", 2, {}, {}, true, true});
  EXPECT_EQ(RoomOf(b), "hall");
  EXPECT_TRUE(Got<net::Failed>(b).empty());
}

TEST_F(RoomRules, PropertiesMergeAndReachEveryone) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"hall", 2, {{"mode", int32_t(1)}}, {"mode"}, true, true});
  const PeerId b = Connect();
  Send(b, net::JoinRoom{"hall"});
  EXPECT_EQ(std::get<int32_t>(Got<net::Joined>(b)[0].properties.at("mode")), 1);
  // `b` is not the master and may still change the room. `round` is new, `mode` is overwritten,
  // open has no value and so stays true, and visible becomes false.
  Send(b, net::SetRoomProperties{{{"round", 2.5f}, {"mode", int32_t(2)}}, std::nullopt, false});
  // Unlike messages, a property change also goes back to the peer that made it.
  for (PeerId p : {a, b}) {
    const auto changed = Got<net::RoomPropertiesChanged>(p);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(std::get<int32_t>(changed[0].properties.at("mode")), 2);
    // 2.5 has an exact binary form, so the float can be compared for equality after the round
    // trip.
    EXPECT_EQ(std::get<float>(changed[0].properties.at("round")), 2.5f);
    EXPECT_TRUE(changed[0].open);
    EXPECT_FALSE(changed[0].visible);
  }
}

// A late joiner gets the course, then each earlier player's slot message, object and
// registration, in sending order; every message after the object it addresses.
TEST_F(RoomRules, LateJoinerReceivesTheCacheInSendingOrder) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"race", 3, {}, {}, true, true});
  // These follow the range of actor 1, which `a` is as the creator.
  const int32_t goal = ViewOf(1, 1), prop = ViewOf(1, 2), playerA = ViewOf(1, 3);
  constexpr int32_t kRoadView = 2, kManagerView = 3;  // scene views
  Send(a, net::Instantiate{goal, "Goal", {40, 0, 0}, {0, 0, 0, 1}, 0, true});
  Send(a, net::Instantiate{prop, "Gameplay1/Object/Cone", {10, 0, 0}, {0, 0, 0, 1}, 0, true});
  // The message is addressed to a scene view and names the cone only in its arguments, so just the
  // sending order keeps it behind the cone's instantiation.
  Send(a, net::SendMessage{kRoadView, "SetPositionObject", {prop, 10.0f, 0.5f, 1.0f}, true});
  Send(a, net::SendMessage{kManagerView, "SetActivePositionPlayer", {}, true});
  Send(a, net::Instantiate{playerA, "Skin1", {0, 1, 0}, {0, 0, 0, 1}, 0, false});
  Send(a, net::SendMessage{playerA, "SetIDStartPositionAndSkin", {playerA, int32_t(0), std::string("Ann")}, true});
  Send(a, net::SendMessage{playerA, "SyncScore", {playerA, int32_t(3)}, false});  // not buffered

  const PeerId b = Connect();
  Send(b, net::JoinRoom{"race"});
  const int32_t playerB = ViewOf(2, 1);
  // Same view and same name as the message from `a`: both stay in the cache, since a later message
  // does not replace an earlier one.
  Send(b, net::SendMessage{kManagerView, "SetActivePositionPlayer", {}, true});
  Send(b, net::Instantiate{playerB, "Skin2", {0, 1, 0}, {0, 0, 0, 1}, 0, false});
  Send(b, net::SendMessage{playerB, "SetIDStartPositionAndSkin", {playerB, int32_t(1), std::string("Bo")}, true});

  const PeerId c = Connect();
  Send(c, net::JoinRoom{"race"});
  // Six entries from `a` and three from `b`, in sending order across both senders. SyncScore is
  // missing because it was not buffered.
  EXPECT_EQ(ObjectsAndMessages(c), (std::vector<std::string>{"make Goal", "make Gameplay1/Object/Cone", "SetPositionObject from 1",
                                             "SetActivePositionPlayer from 1", "make Skin1",
                                             "SetIDStartPositionAndSkin from 1", "SetActivePositionPlayer from 2",
                                             "make Skin2", "SetIDStartPositionAndSkin from 2"}));
  const auto made = Got<net::Instantiated>(c);
  // A room object has owner 0 but keeps the number of the actor that made it; a player's object,
  // as `made[2]` shows, has that player as its owner.
  EXPECT_EQ(made[0].owner, 0);  // room-owned
  EXPECT_EQ(made[0].creator, 1);
  EXPECT_EQ(made[2].owner, 1);
  EXPECT_EQ(made[2].position, (net::Vector3{0, 1, 0}));
  EXPECT_EQ(Got<net::Joined>(c)[0].actors, (std::vector<int32_t>{1, 2, 3}));
  // The joined answer comes first, and all of it on the reliable channel.
  EXPECT_TRUE(std::holds_alternative<net::Welcome>(inbox[c][0]));
  EXPECT_TRUE(std::holds_alternative<net::Joined>(inbox[c][1]));
  // Motion goes out unreliably, so an object or message sent on that channel could be lost or come
  // before what it depends on.
  for (uint8_t channel : channels[c]) EXPECT_EQ(channel, net::kReliableChannel);
}

TEST_F(RoomRules, LeavingActorsObjectsVanishAndItsCacheGoesButTheRoomsStays) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"race", 4, {}, {}, true, true});
  const PeerId b = Connect();
  Send(b, net::JoinRoom{"race"});
  const int32_t target = ViewOf(1, 1), playerA = ViewOf(1, 2), playerB = ViewOf(2, 1);
  Send(a, net::Instantiate{target, "Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true});
  Send(a, net::Instantiate{playerA, "Skin1", {}, {0, 0, 0, 1}, 0, false});
  Send(a, net::SendMessage{playerA, "SetIDStartPositionAndSkin", {playerA, int32_t(0), std::string("Ann")}, true});
  Send(a, net::SendMessage{3, "SetActivePositionPlayer", {}, true});         // master, scene view: the room's
  Send(a, net::SendMessage{target, "Mark", {int32_t(1)}, true});             // master, room object: the room's
  Send(b, net::Instantiate{playerB, "Skin2", {}, {0, 0, 0, 1}, 0, false});
  Send(b, net::SendMessage{3, "SetActivePositionPlayer", {}, true});         // not master: b's own
  // `b` stays in the room, but this entry is tied to the object of `a` and must go when that
  // object does.
  Send(b, net::SendMessage{playerA, "Poke", {}, true});                      // to a's object
  // From here on the inbox of `b` holds only what the departure of `a` causes.
  ClearInboxes();

  Disconnect(a);
  // b sees a leave, a's player object go (not the room's target), and becomes master.
  ASSERT_EQ(Got<net::ActorLeft>(b).size(), 1u);
  const auto destroyed = Got<net::Destroyed>(b);
  // One and not two: `a` made the target as well, but a room object outlives its maker.
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0].viewId, playerA);
  ASSERT_EQ(Got<net::MasterChanged>(b).size(), 1u);
  EXPECT_EQ(Got<net::MasterChanged>(b)[0].actor, 2);

  const PeerId c = Connect();
  Send(c, net::JoinRoom{"race"});
  // Eight entries were cached and five remain. Gone are the Skin1 object and the two messages to
  // it, one from each player. The messages `a` sent as master to the scene view and to the target
  // stay, still under actor number 1.
  EXPECT_EQ(ObjectsAndMessages(c), (std::vector<std::string>{"make Gameplay4/Object/Target", "SetActivePositionPlayer from 1",
                                             "Mark from 1", "make Skin2", "SetActivePositionPlayer from 2"}));
  // The room's object now answers to the new master.
  Send(b, net::Destroy{target});
  EXPECT_TRUE(Got<net::Failed>(b).empty());
  // `c` sees the destroy that was refused to `b` in the authority tests, where it was not the
  // master.
  ASSERT_EQ(Got<net::Destroyed>(c).size(), 1u);
}

TEST_F(RoomRules, DestroyingAnObjectDropsItsCachedMessages) {
  const PeerId a = Connect();
  Send(a, net::CreateRoom{"race", 4, {}, {}, true, true});
  const int32_t view = ViewOf(1, 1);
  Send(a, net::Instantiate{view, "Skin1", {}, {0, 0, 0, 1}, 0, false});
  Send(a, net::SendMessage{view, "SetIDStartPositionAndSkin", {view, int32_t(0), std::string("Ann")}, true});
  Send(a, net::Destroy{view});
  // The instantiation and the message to it both go. A message left behind would reach a late
  // joiner with no object to receive it.
  EXPECT_TRUE(service_.FindRoom("race")->cache().empty());
  const PeerId b = Connect();
  Send(b, net::JoinRoom{"race"});
  EXPECT_TRUE(Got<net::Instantiated>(b).empty());
  EXPECT_TRUE(Got<net::Message>(b).empty());
}

TEST_F(RoomRules, MessagesAndObjectsReachTheOthersNotTheSender) {
  const PeerId a = CreateRoom();
  const PeerId b = JoinRandom();
  // Both helpers are used with their defaults, which have to agree on key and size; otherwise the
  // peers would not meet and the checks below would mean nothing.
  ASSERT_EQ(RoomOf(a), RoomOf(b));
  ClearInboxes();
  Send(a, net::Instantiate{ViewOf(1, 1), "Skin1", {}, {0, 0, 0, 1}, 0, false});
  Send(a, net::SendMessage{ViewOf(1, 1), "SyncUseGravity", {ViewOf(1, 1), true}, false});
  // Nothing is echoed, so a sender cannot wait for its own message to come back before acting on
  // it.
  EXPECT_TRUE(inbox[a].empty());
  const auto got = Got<net::Message>(b);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].sender, 1);
  EXPECT_EQ(got[0].name, "SyncUseGravity");
  EXPECT_EQ(std::get<bool>(got[0].arguments.at(1)), true);
}

TEST_F(RoomRules, MotionIsRelayedUnreliablyAndOnlyForViewsTheSenderControls) {
  const PeerId a = CreateRoom();
  const PeerId b = JoinRandom();
  Send(a, net::Instantiate{ViewOf(1, 1), "Skin1", {}, {0, 0, 0, 1}, 0, false});
  Send(a, net::Instantiate{ViewOf(1, 2), "Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true});
  Send(b, net::Instantiate{ViewOf(2, 1), "Skin2", {}, {0, 0, 0, 1}, 0, false});
  ClearInboxes();
  // Four records, two of which may pass: the sender's own object, and the room's object because
  // `a` is the master. The object of `b` and an id nobody has made are taken out, and the rest of
  // the packet still goes on.
  Send(a, net::Motion{7, {{ViewOf(1, 1), "pos"}, {ViewOf(1, 2), "target"}, {ViewOf(2, 1), "forged"}, {555, "?"}}});
  // When no record is left, no relay is sent at all, not even an empty one; the last check in this
  // test depends on that.
  Send(b, net::Motion{1, {{ViewOf(1, 1), "forged"}, {ViewOf(1, 2), "forged"}}});  // nothing b controls
  const auto relayed = Got<net::MotionRelay>(b);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(relayed[0].sender, 1);
  // The sender's own sequence number is passed on unchanged.
  EXPECT_EQ(relayed[0].sequence, 7u);
  ASSERT_EQ(relayed[0].records.size(), 2u);
  EXPECT_EQ(relayed[0].records[0].bytes, "pos");
  EXPECT_EQ(relayed[0].records[1].bytes, "target");
  // The whole list is compared, so this also shows that `b` received a single packet.
  EXPECT_EQ(channels[b], std::vector<uint8_t>{net::kMotionChannel});
  EXPECT_TRUE(Got<net::MotionRelay>(a).empty());
}

}  // namespace
}  // namespace flipstick::server::testing

namespace flipstick::server::testing {
namespace {

// Client text reaches the log escaped: no forged or broken log lines.
TEST_F(RoomRules, ClientTextIsEscapedInTheLog) {
  const PeerId a = Connect("1.5\nforged line");
  Send(a, net::CreateRoom{"hall\r\n\x1b[31m", 2, {}, {}, true, true});
  // The create line is the newest and holds both client texts, the room name and the game version.
  const std::string& line = logs.back();
  // The doubled backslashes stand for single ones in the log: a carriage return appears as the
  // four characters \x0d, not as the control byte.
  EXPECT_NE(line.find("hall\\x0d\\x0a\\x1b[31m"), std::string::npos) << line;
  EXPECT_NE(line.find("1.5\\x0aforged line"), std::string::npos) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace flipstick::server::testing

namespace flipstick::server::testing {
namespace {

// A directory shared with other nodes can place a room elsewhere: the joiner is sent there.
class ElsewhereDirectory : public LocalRoomDirectory {
 public:
  // The remote room is offered first whenever it fits the request, and everything else falls
  // through to the local rooms. Matches applies the usual terms, so a request for another version
  // or size is not sent away.
  std::optional<RoomListing> FindRandom(const std::string& version, const net::JoinRandomRoom& request) override {
    return Matches(remote, version, request) ? std::optional<RoomListing>(remote) : LocalRoomDirectory::FindRandom(version, request);
  }
  // Joins by name are looked up here, so the remote name hides a local room of the same name.
  std::optional<RoomListing> Find(const std::string& name) const override {
    return name == remote.name ? std::optional<RoomListing>(remote) : LocalRoomDirectory::Find(name);
  }
  // The last field is the address of the node that holds the room. It differs from the address
  // given to the service below, which is what makes this room a remote one.
  RoomListing remote{"b-7", "1.5", 2, 1, true, true, {{"k", std::string("k")}}, 1, "127.0.0.9:27650"};
};

TEST(RoomRedirect, RoomsOnAnotherNodeAnswerWithItsAddress) {
  // The service and the test work on this same directory, so it is declared first and outlives the
  // service.
  ElsewhereDirectory directory;
  std::vector<std::string> logs;
  RoomService service("a", directory, ServiceLimits{}, [&](const std::string& l) { logs.push_back(l); }, "127.0.0.1:27650");
  std::vector<net::ServerPacket> got;
  // Sends one packet as peer 1, then takes and decodes whatever the service wants to send, so
  // `got` holds the answers in order. A failed decode ends only the lambda, not the test.
  const auto send = [&](const net::ClientPacket& packet) {
    service.Received(1, net::kReliableChannel, net::Encode(packet), 0);
    for (const Outgoing& out : service.TakeOutgoing()) {
      net::ServerPacket p;
      std::string error;
      ASSERT_TRUE(net::Decode(*out.bytes, p, error)) << error;
      got.push_back(p);
    }
  };
  service.Connected(1, "127.0.0.5:4000", 0);
  send(net::Hello{net::kProtocolVersion, "1.5"});
  send(net::JoinRandomRoom{{{"k", std::string("k")}}, 2, net::MatchingMode::FillRoom});
  send(net::JoinRoom{"b-7"});
  // One answer to Hello and one to each of the two join requests.
  ASSERT_EQ(got.size(), 3u);
  // Index 1 answers the random join and index 2 the join by name: both ways in must lead to the
  // other node.
  for (size_t i : {1u, 2u}) {
    const auto* redirect = std::get_if<net::Redirect>(&got[i]);
    ASSERT_TRUE(redirect) << i;
    EXPECT_EQ(redirect->address, "127.0.0.9:27650");
    EXPECT_EQ(redirect->room, "b-7");
  }
  // This node's own rooms are listed under its address and joined here.
  send(net::CreateRoom{"mine", 2, {}, {}, true, true});
  // The listing carries the address the service was given, which is what another node would need
  // to redirect a joiner here.
  EXPECT_EQ(directory.Find("mine")->node, "127.0.0.1:27650");
  // A listing with the node's own address must not lead to a redirect. The two redirects also left
  // the peer outside any room, or this create would be refused with AlreadyInRoom.
  EXPECT_TRUE(std::holds_alternative<net::Joined>(got.back()));
}

}  // namespace
}  // namespace flipstick::server::testing
