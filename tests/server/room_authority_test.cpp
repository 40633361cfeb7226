// The service trusts no client: each rule below is one a modified client would try to break.
#include <algorithm>

#include "server/room_test_peers.h"

namespace flipstick::server::testing {
namespace {

using net::PacketType;
using net::Reason;

// A literal with NUL bytes in it, whole.
template <size_t N> std::string Bytes(const char (&literal)[N]) { return std::string(literal, N - 1); }

// A room "hall" with four seats and two players: `a` creates it, so it is actor 1 and the master,
// and `b` joins as actor 2. `a` holds one object of its own (`ownA`) and has made one for the room
// (`target`), so a test can set an owner, a master and a plain player against both kinds.
class RoomAuthority : public RoomServiceFixture {
 protected:
  // `a` must create the room before `b` joins, or the actor numbers behind `ownA`, `target` and
  // the tests' `ViewOf(2, 1)` would be wrong. The inboxes are cleared last, so that tests count
  // only the packets they cause themselves.
  void SetUp() override {
    a = Connect();
    Send(a, net::CreateRoom{"hall", 4, {}, {}, true, true});
    b = Connect();
    Send(b, net::JoinRoom{"hall"});
    Send(a, net::Instantiate{ownA, "Skin1", {}, {0, 0, 0, 1}, 0, false});
    Send(a, net::Instantiate{target, "Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true});
    ClearInboxes();
  }
  // Reading does not empty the inbox: this is the newest failure since the last ClearInboxes, and
  // None means there was none.
  Reason LastFailure(PeerId id) {
    const auto failed = Got<net::Failed>(id);
    return failed.empty() ? Reason::None : failed.back().reason;
  }
  bool LoggedDrop(PeerId id, const std::string& what) const {
    const std::string address = "127.0.0." + std::to_string(id) + ":4000";
    return std::any_of(logs.begin(), logs.end(), [&](const std::string& l) {
      return l.find(address) != std::string::npos && l.find("dropped") != std::string::npos &&
             l.find(what) != std::string::npos;
    });
  }

  PeerId a = 0, b = 0;
  // Both ids are set before SetUp runs and rely on `a` becoming actor 1 there.
  const int32_t ownA = ViewOf(1, 1);
  const int32_t target = ViewOf(1, 2);
};

TEST_F(RoomAuthority, OnlyTheOwnerDestroysAnObjectAndOnlyTheMasterARoomObject) {
  Send(b, net::Destroy{ownA});
  EXPECT_EQ(LastFailure(b), Reason::NotAllowed);
  Send(b, net::Destroy{target});
  EXPECT_EQ(LastFailure(b), Reason::NotAllowed);
  // No object has this id, so the answer is UnknownView and not NotAllowed.
  Send(b, net::Destroy{ViewOf(9, 9)});
  EXPECT_EQ(LastFailure(b), Reason::UnknownView);
  EXPECT_TRUE(Got<net::Destroyed>(a).empty());
  Send(a, net::Destroy{target});
  Send(a, net::Destroy{ownA});
  EXPECT_TRUE(Got<net::Failed>(a).empty());
  EXPECT_EQ(Got<net::Destroyed>(b).size(), 2u);
}

TEST_F(RoomAuthority, NewObjectsOnlyUnderTheSendersOwnFreeViewIds) {
  struct Case {
    const char* what;
    int32_t viewId;
  };
  // `b` is actor 2, so an id must lie in actor 2's range to be accepted. ViewOf(3, 0) is the first
  // id beyond it, which catches a range check that is off by one.
  for (const Case& c : {Case{"another actor's range", ViewOf(1, 50)}, Case{"a scene view", 5},
                        Case{"zero", 0}, Case{"negative", -7}, Case{"the range's upper edge", ViewOf(3, 0)},
                        Case{"a range of no actor", ViewOf(20000, 1)}}) {
    Send(b, net::Instantiate{c.viewId, "Skin2", {}, {0, 0, 0, 1}, 0, false});
    EXPECT_EQ(LastFailure(b), Reason::BadViewId) << c.what;
  }
  Send(b, net::Instantiate{ViewOf(2, 1), "Skin2", {}, {0, 0, 0, 1}, 0, false});
  Send(b, net::Instantiate{ViewOf(2, 1), "Skin2", {}, {0, 0, 0, 1}, 0, false});  // taken now
  EXPECT_EQ(LastFailure(b), Reason::BadViewId);
  // Of the eight attempts only the first use of ViewOf(2, 1) is relayed; the refused ones stay
  // unseen by the room.
  EXPECT_EQ(Got<net::Instantiated>(a).size(), 1u);
}

TEST_F(RoomAuthority, OnlyTheMasterMakesRoomObjects) {
  // The view id is one `b` may use, so the refusal can only come from the last field, which asks
  // for a room object.
  Send(b, net::Instantiate{ViewOf(2, 1), "Gameplay4/Object/Target", {}, {0, 0, 0, 1}, 0, true});
  EXPECT_EQ(LastFailure(b), Reason::NotAllowed);
  EXPECT_TRUE(Got<net::Instantiated>(a).empty());
}

TEST_F(RoomAuthority, MessagesMustAddressALiveView) {
  Send(b, net::SendMessage{ViewOf(1, 77), "SyncScore", {int32_t(1)}, false});
  EXPECT_EQ(LastFailure(b), Reason::UnknownView);
  Send(a, net::Destroy{ownA});
  // Sent as buffered on purpose: the view has to be checked before the message is cached, or a
  // late joiner would get a message for an object that is gone.
  Send(b, net::SendMessage{ownA, "SyncScore", {int32_t(1)}, true});
  EXPECT_EQ(LastFailure(b), Reason::UnknownView);
  EXPECT_TRUE(Got<net::Message>(a).empty());
  // SetUp left two cached instantiations. Destroying `ownA` removed its entry and the refused
  // message added none: 2 - 1 + 0 = 1.
  EXPECT_TRUE(service_.FindRoom("hall")->cache().size() == 1);  // only the target's instantiation
}

// Any peer that sees a target hit tells the room through the target's view; the master acts.
TEST_F(RoomAuthority, AnyPeerMayMessageARoomObject) {
  Send(b, net::SendMessage{target, "DestroyMultiplayer", {target}, false});
  const auto got = Got<net::Message>(a);
  ASSERT_EQ(got.size(), 1u);
  // SendMessage has no sender field, so the 2 comes from what the service knows of `b` and cannot
  // be claimed by a client.
  EXPECT_EQ(got[0].sender, 2);
  EXPECT_EQ(got[0].viewId, target);
}

TEST_F(RoomAuthority, OperationsOutsideARoomAreRefused) {
  const PeerId c = Connect();
  Send(c, net::SendMessage{3, "SetEndGame", {}, false});
  EXPECT_EQ(LastFailure(c), Reason::NotInRoom);
  Send(c, net::Instantiate{ViewOf(1, 5), "Skin1", {}, {0, 0, 0, 1}, 0, false});
  EXPECT_EQ(LastFailure(c), Reason::NotInRoom);
  Send(c, net::Destroy{ownA});
  EXPECT_EQ(LastFailure(c), Reason::NotInRoom);
  // For motion the test looks at what `b` receives, not for a failure answer.
  Send(c, net::Motion{1, {{ownA, "forged"}}});
  EXPECT_TRUE(Got<net::MotionRelay>(b).empty());
  EXPECT_TRUE(Got<net::Destroyed>(b).empty());
}

TEST_F(RoomAuthority, TheRoomCacheIsBounded) {
  // The two objects from SetUp already take up entries, so the loop starts from the present size
  // and ends with the cache exactly at its limit.
  const size_t room = service_.FindRoom("hall")->cache().size();
  for (size_t i = room; i < ServiceLimits{}.cacheEntriesPerRoom; ++i) {
    now += 0.01;  // inside the per-peer rate
    Send(a, net::SendMessage{3, "Fill", {}, true});
  }
  EXPECT_TRUE(Got<net::Failed>(a).empty());
  Send(a, net::SendMessage{3, "OneTooMany", {}, true});
  EXPECT_EQ(LastFailure(a), Reason::CacheFull);
  // Instantiations share the cache with buffered messages, so a full cache refuses new objects
  // too.
  Send(a, net::Instantiate{ViewOf(1, 3), "Skin1", {}, {0, 0, 0, 1}, 0, false});
  EXPECT_EQ(LastFailure(a), Reason::CacheFull);
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("cache full") != std::string::npos; }));
  // Unbuffered traffic still flows.
  Send(a, net::SendMessage{3, "Live", {}, false});
  EXPECT_EQ(Got<net::Message>(b).back().name, "Live");
}

TEST_F(RoomAuthority, PacketFloodsAreDroppedWithALogLine) {
  // Without this step the packets `b` sent while connecting and joining could count towards the
  // same second, and it would be dropped before the loop ends.
  now += 1.0;  // a fresh one-second window
  // Exactly the allowed number passes; the one packet after the loop is the first over the limit.
  for (uint32_t i = 0; i < ServiceLimits{}.packetsPerSecond; ++i) Send(b, net::SendMessage{3, "Spam", {}, false});
  EXPECT_FALSE(dropped.count(b));
  Send(b, net::SendMessage{3, "Spam", {}, false});
  EXPECT_EQ(dropped.at(b), Reason::RateLimited);
  EXPECT_TRUE(LoggedDrop(b, "RateLimited"));
  EXPECT_EQ(Got<net::ActorLeft>(a).size(), 1u);
  // A new second starts a new count.
  const PeerId c = Connect();
  // 3 x 400 = 1200 packets in all, but no second holds more than 400, so `c` stays only if the
  // count starts anew with each window.
  for (int second = 0; second < 3; ++second) {
    now += 1.0;
    for (int i = 0; i < 400; ++i) Send(c, net::SendMessage{3, "Ok", {}, false});
  }
  EXPECT_FALSE(dropped.count(c));
}

TEST_F(RoomAuthority, ByteFloodsAreDroppedWithALogLine) {
  const std::string big(250, 'x');
  // Sixteen strings of 250 bytes stay within the limits on argument count and string length that
  // BadPacketsDropThePeer tests, so each packet is well formed and only the rate can drop the
  // peer.
  std::vector<net::Value> arguments(16, big);
  size_t sent = 0;
  // The 200 KiB bound ends the loop after at most 52 packets if the peer is never dropped. That is
  // also far below the 400 packets a second accepted above, so the packet count cannot be the
  // cause.
  while (!dropped.count(b) && sent < 200 * 1024) {
    Send(b, net::SendMessage{3, "Big", arguments, false});
    sent += 4000;
  }
  EXPECT_EQ(dropped.at(b), Reason::RateLimited);
  // `sent` counts argument bytes only and includes the packet that caused the drop. 15 packets
  // make 60000, below 61440, and 16 make 64000, so a drop before the 16th packet fails here.
  EXPECT_GT(sent, 60u * 1024);
  EXPECT_TRUE(LoggedDrop(b, "bytes"));
}

// Malformed, truncated, oversized or out-of-place packets drop the peer with a log line
// naming its address and the reason; the room goes on for the others.
TEST_F(RoomAuthority, BadPacketsDropThePeer) {
  // A valid packet that several cases spoil in one way each: cut short, given an extra byte, or
  // sent on the wrong channel.
  const std::string good = net::Encode(net::ClientPacket{net::SendMessage{3, "Hi", {int32_t(1)}, false}});
  struct Case {
    const char* what;
    std::string bytes;
    uint8_t channel;
    const char* logged;
  };
  // Each case names the text its log line must contain, so a packet refused for another reason
  // than the intended one fails the test. The case with NUL bytes goes through Bytes, because a
  // std::string made from a plain literal would end at the first NUL.
  const std::vector<Case> cases = {
      {"truncated", good.substr(0, good.size() - 2), net::kReliableChannel, "truncated"},
      {"empty", "", net::kReliableChannel, "empty"},
      {"not msgpack", "\xc1\xc1\xc1", net::kReliableChannel, "MessagePack"},
      {"oversized", std::string(5000, '\x90'), net::kReliableChannel, "over the limit"},
      {"trailing bytes", good + "\x01", net::kReliableChannel, "trailing"},
      {"unknown type", "\x91\x63", net::kReliableChannel, "unknown packet type"},
      {"a server packet", net::Encode(net::ServerPacket{net::Left{}}), net::kReliableChannel, "unknown packet type"},
      {"seventeen arguments",
       net::Encode(net::ClientPacket{net::SendMessage{3, "Hi", std::vector<net::Value>(17, int32_t(1)), false}}),
       net::kReliableChannel, "too many"},
      {"a 257-byte string",
       net::Encode(net::ClientPacket{net::SendMessage{3, "Hi", {std::string(257, 'a')}, false}}),
       net::kReliableChannel, "256"},
      {"an argument of a fifth type", "\x95\x07\x03\xa2Hi\x91\xc0\xc2", net::kReliableChannel, "expected int"},
      {"a 64-bit int", Bytes("\x95\x07\x03\xa2Hi\x91\xcf\x00\x00\x00\x01\x00\x00\x00\x00\xc2"), net::kReliableChannel,
       "32-bit"},
      {"room traffic on the motion channel", good, net::kMotionChannel, "wrong channel"},
      {"motion on the reliable channel", net::Encode(net::ClientPacket{net::Motion{1, {}}}), net::kReliableChannel,
       "wrong channel"},
      {"a second Hello", net::Encode(net::ClientPacket{net::Hello{1, "1.5"}}), net::kReliableChannel, "second Hello"},
      {"a message without a name", net::Encode(net::ClientPacket{net::SendMessage{3, "", {}, false}}),
       net::kReliableChannel, "without a name"},
  };
  for (const Case& c : cases) {
    const PeerId p = Connect();
    // Two of the four seats are free, so the test also depends on each dropped peer giving its
    // seat back: if seats leaked, the third case would find the room full and stop at the next
    // assertion.
    Send(p, net::JoinRoom{"hall"});
    ASSERT_EQ(RoomOf(p), "hall") << c.what;
    SendBytes(p, c.bytes, c.channel);
    // This must stop the test on failure, since `dropped[p]` below would otherwise insert an entry
    // for a peer that was never dropped.
    ASSERT_TRUE(dropped.count(p)) << c.what;
    EXPECT_EQ(dropped[p], Reason::Malformed) << c.what;
    EXPECT_TRUE(LoggedDrop(p, c.logged)) << c.what << ": " << logs.back();
    EXPECT_EQ(service_.FindRoom("hall")->playerCount(), 2u) << c.what;
  }
}

TEST_F(RoomAuthority, HandshakeRules) {
  // Another protocol: refused with a reason the client can show.
  const PeerId old = 100;
  // The fixture's Connect already does the Hello exchange, so these three peers are announced to
  // the service directly.
  service_.Connected(old, "127.0.0.100:4000", now);
  Send(old, net::Hello{net::kProtocolVersion + 1, "1.5"});
  ASSERT_EQ(Got<net::Refused>(old).size(), 1u);
  EXPECT_EQ(Got<net::Refused>(old)[0].reason, Reason::ProtocolMismatch);
  EXPECT_NE(Got<net::Refused>(old)[0].detail.find("protocol 1"), std::string::npos);
  EXPECT_EQ(dropped.at(old), Reason::ProtocolMismatch);
  // Anything before Hello.
  const PeerId rude = 101;
  service_.Connected(rude, "127.0.0.101:4000", now);
  Send(rude, net::JoinRoom{"hall"});
  EXPECT_EQ(dropped.at(rude), Reason::HandshakeMissing);
  // Silence.
  const PeerId quiet = 102;
  service_.Connected(quiet, "127.0.0.102:4000", now);
  // The wait for Hello may last one second but not ten; `now` itself stays put, as only the tick
  // times move.
  service_.Tick(now + 1);
  Pump();
  EXPECT_FALSE(dropped.count(quiet));
  service_.Tick(now + 10);
  Pump();
  EXPECT_EQ(dropped.at(quiet), Reason::HandshakeMissing);
  // Only `a` and `b` are left: all three dropped peers are also forgotten.
  EXPECT_EQ(service_.peerCount(), 2u);
}

}  // namespace
}  // namespace flipstick::server::testing
