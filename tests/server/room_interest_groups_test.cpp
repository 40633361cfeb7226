// Interest groups: an object's motion and the room messages to its view reach only the actors
// subscribed to its group (everyone is in group 0); the objects themselves reach everyone;
// buffered messages of a group reach a joiner or a new subscriber of it, in sending order.
#include "server/room_test_peers.h"

namespace flipstick::server::testing {
namespace {

class InterestGroups : public RoomServiceFixture {
 protected:
  // A room of five: `owner` (actor 1, the master) has a group 0 object and a group 5 one;
  // `subscriber` receives group 5, `outsider` does not.
  void SetUp() override {
    const std::vector<PeerId> peers = PeersIn("hall", 5, 3);
    owner = peers[0];
    subscriber = peers[1];
    outsider = peers[2];
    Send(subscriber, net::SetInterestGroups{{}, {5}});
    Send(owner, net::Instantiate{kPlain, "Gameplay1/Object/Plain", {}, {0, 0, 0, 1}, 0, false});
    Send(owner, net::Instantiate{kGrouped, "Gameplay1/Object/Grouped", {}, {0, 0, 0, 1}, 5, false});
  }
  // The view ids of the motion records `id` received, in order.
  std::vector<int32_t> MotionViews(PeerId id) const {
    std::vector<int32_t> views;
    for (const net::MotionRelay& relay : Got<net::MotionRelay>(id))
      for (const net::MotionRecord& record : relay.records) views.push_back(record.viewId);
    return views;
  }
  // A peer speaking `protocol`, in room "hall".
  PeerId JoinHall(uint32_t protocol, const std::vector<uint8_t>& groups = {}) {
    const PeerId id = 100 + protocol + groups.size();
    service_.Connected(id, "127.0.0.9:4000", now);
    Send(id, net::Hello{protocol, "1.5"});
    if (!groups.empty()) Send(id, net::SetInterestGroups{{}, groups});
    Send(id, net::JoinRoom{"hall"});
    return id;
  }

  static constexpr int32_t kPlain = 1 * net::kViewsPerActor + 1;
  static constexpr int32_t kGrouped = 1 * net::kViewsPerActor + 2;
  PeerId owner = 0, subscriber = 0, outsider = 0;
};

TEST_F(InterestGroups, ObjectsReachEveryoneTheirTrafficOnlyItsSubscribers) {
  EXPECT_EQ(ObjectsAndMessages(outsider), (std::vector<std::string>{"make Gameplay1/Object/Plain", "make Gameplay1/Object/Grouped"}));
  ClearInboxes();
  Send(owner, net::Motion{1, {{kPlain, "p"}, {kGrouped, "g"}}});  // one packet, two groups
  Send(owner, net::Motion{2, {{kGrouped, "g"}}});
  Send(owner, net::SendMessage{kGrouped, "Hit", {}, false});
  Send(owner, net::SendMessage{kPlain, "Score", {}, false});
  Send(owner, net::SendMessage{3, "Course", {}, false});  // a scene view: group 0
  EXPECT_EQ(MotionViews(subscriber), (std::vector<int32_t>{kPlain, kGrouped, kGrouped}));
  EXPECT_EQ(MotionViews(outsider), std::vector<int32_t>{kPlain});  // the second packet had nothing for it
  EXPECT_EQ(Got<net::MotionRelay>(outsider)[0].sequence, 1u);
  EXPECT_EQ(ObjectsAndMessages(subscriber), (std::vector<std::string>{"Hit from 1", "Score from 1", "Course from 1"}));
  EXPECT_EQ(ObjectsAndMessages(outsider), (std::vector<std::string>{"Score from 1", "Course from 1"}));

  // Unsubscribed, the subscriber is an outsider too; group 0 cannot be left.
  ClearInboxes();
  Send(subscriber, net::SetInterestGroups{{5, 0}, {}});
  Send(owner, net::Motion{3, {{kPlain, "p"}, {kGrouped, "g"}}});
  EXPECT_EQ(MotionViews(subscriber), std::vector<int32_t>{kPlain});
}

TEST_F(InterestGroups, BufferedMessagesOfAGroupReachItsJoinersAndNewSubscribersInOrder) {
  Send(owner, net::SendMessage{kGrouped, "Colour", {1}, true});
  Send(owner, net::SendMessage{kPlain, "Name", {}, true});
  Send(owner, net::SendMessage{kGrouped, "Size", {2}, true});
  Send(owner, net::SendMessage{kGrouped, "Now", {}, false});  // not buffered: gone for later ones

  const PeerId plainJoiner = JoinHall(net::kProtocolVersion);
  EXPECT_EQ(ObjectsAndMessages(plainJoiner),
            (std::vector<std::string>{"make Gameplay1/Object/Plain", "make Gameplay1/Object/Grouped", "Name from 1"}));
  ClearInboxes();
  Send(plainJoiner, net::SetInterestGroups{{}, {5, 9}});
  EXPECT_EQ(ObjectsAndMessages(plainJoiner), (std::vector<std::string>{"Colour from 1", "Size from 1"}));
  ClearInboxes();
  Send(plainJoiner, net::SetInterestGroups{{}, {5}});  // already in: nothing again
  EXPECT_TRUE(ObjectsAndMessages(plainJoiner).empty());

  const PeerId groupJoiner = JoinHall(net::kProtocolVersion, {5});  // subscribed before it joined
  EXPECT_EQ(ObjectsAndMessages(groupJoiner),
            (std::vector<std::string>{"make Gameplay1/Object/Plain", "make Gameplay1/Object/Grouped", "Colour from 1",
                                      "Name from 1", "Size from 1"}));
}

// Before protocol 3 groups did not filter, and clients of protocols 1 and 2 still get everything.
TEST_F(InterestGroups, OlderClientsReceiveEveryGroup) {
  Send(owner, net::SendMessage{kGrouped, "Colour", {1}, true});
  for (const uint32_t protocol : {1u, 2u}) {
    const PeerId old = JoinHall(protocol);
    EXPECT_EQ(ObjectsAndMessages(old).back(), "Colour from 1") << protocol;
    Send(owner, net::Motion{protocol, {{kGrouped, "g"}}});
    EXPECT_EQ(MotionViews(old), std::vector<int32_t>{kGrouped}) << protocol;
    Send(old, net::LeaveRoom{});
  }
}

}  // namespace
}  // namespace flipstick::server::testing
