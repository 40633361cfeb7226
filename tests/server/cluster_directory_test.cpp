// The rules of two nodes sharing one real Redis, without sockets: where join random, join by
// name and create room send a client, the places held for clients on their way, and what a
// client of protocol 1 (which cannot be redirected) gets.
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"
#include "server/directory/cluster_directory.h"
#include "server/room/room_service.h"
#include "support/redis_process.h"

namespace flipstick::server::testing {
namespace {

using flipstick::testing::RedisProcess;
using net::Reason;

const std::string kKey = "KestravoTypeGame2SizeRoom2";

// One node's rules over the shared directory, with peers driven by hand.
class Node {
 public:
  Node(const std::string& name, const std::string& redis)
      : directory_(*RedisAddress::Parse(redis, error_), ClusterOptions{name, name + ":27650", 100, 3.0, 10.0},
                   [this](const std::string& line) { logs.push_back(line); }),
        service_(name, directory_, ServiceLimits{}, [this](const std::string& line) { logs.push_back(line); },
                 name + ":27650") {}

  PeerId Connect(uint32_t protocol = net::kProtocolVersion) {
    const PeerId id = nextPeer_++;
    service_.Connected(id, "127.0.0." + std::to_string(id) + ":4000", 0);
    Send(id, net::Hello{protocol, "1.5"});
    return id;
  }
  void Send(PeerId id, const net::ClientPacket& packet) {
    service_.Received(id, net::kReliableChannel, net::Encode(packet), 0);
    for (const Outgoing& out : service_.TakeOutgoing()) {
      net::ServerPacket got;
      std::string error;
      EXPECT_TRUE(net::Decode(*out.bytes, got, error)) << error;
      for (PeerId to : out.to) inbox[to].push_back(got);
    }
  }
  template <class T> const T* Last(PeerId id) const {
    const auto it = inbox.find(id);
    if (it == inbox.end()) return nullptr;
    for (auto p = it->second.rbegin(); p != it->second.rend(); ++p)
      if (const T* t = std::get_if<T>(&*p)) return t;
    return nullptr;
  }
  // A room of `size` for the mode key made here (never handed over).
  std::string MakeRoom(uint8_t size = 2) {
    const PeerId id = Connect();
    Send(id, net::CreateRoom{"", size, {{kKey, kKey}}, {kKey}, true, true, true});
    const net::Joined* joined = Last<net::Joined>(id);
    return joined ? joined->room : "";
  }
  void JoinRandom(PeerId id, net::MatchingMode mode = net::MatchingMode::SerialMatching) {
    Send(id, net::JoinRandomRoom{{{kKey, kKey}}, 2, mode});
  }

  ClusterDirectory& directory() { return directory_; }
  RoomService& service() { return service_; }
  std::map<PeerId, std::vector<net::ServerPacket>> inbox;
  std::vector<std::string> logs;

 private:
  std::string error_;
  ClusterDirectory directory_;
  RoomService service_;
  PeerId nextPeer_ = 1;
};

class ClusterDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    redis_ = std::make_unique<RedisProcess>();
    ASSERT_TRUE(redis_->running());
    a_ = std::make_unique<Node>("a", redis_->url());
    b_ = std::make_unique<Node>("b", redis_->url());
    ASSERT_TRUE(a_->directory().online() && b_->directory().online());
  }

  std::unique_ptr<RedisProcess> redis_;
  std::unique_ptr<Node> a_, b_;
};

TEST_F(ClusterDirectoryTest, JoinRandomSendsAClientToTheNodeOfTheRoomWithAHeldPlace) {
  const std::string room = a_->MakeRoom();
  ASSERT_FALSE(room.empty());
  const PeerId joiner = b_->Connect();
  b_->JoinRandom(joiner);
  const net::Redirect* move = b_->Last<net::Redirect>(joiner);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->address, "a:27650");
  EXPECT_EQ(move->room, room);
  ASSERT_FALSE(move->ticket.empty());

  // The held place is the room's last: a local join without the ticket finds it full...
  const PeerId local = a_->Connect();
  a_->Send(local, net::JoinRoom{room, ""});
  ASSERT_TRUE(a_->Last<net::Failed>(local));
  EXPECT_EQ(a_->Last<net::Failed>(local)->reason, Reason::RoomFull);
  // ...and neither node offers the room any more.
  const PeerId late = b_->Connect();
  b_->JoinRandom(late, net::MatchingMode::FillRoom);
  ASSERT_TRUE(b_->Last<net::Failed>(late));
  EXPECT_EQ(b_->Last<net::Failed>(late)->reason, Reason::NoMatch);
  // The handed-over client arrives with its ticket and gets the place.
  const PeerId arrived = a_->Connect();
  a_->Send(arrived, net::JoinRoom{room, move->ticket});
  ASSERT_TRUE(a_->Last<net::Joined>(arrived));
  EXPECT_EQ(a_->Last<net::Joined>(arrived)->actor, 2);
  // A ticket is good once.
  const PeerId again = a_->Connect();
  a_->Send(again, net::JoinRoom{room, move->ticket});
  ASSERT_TRUE(a_->Last<net::Failed>(again));
}

TEST_F(ClusterDirectoryTest, AProtocolOneClientIsNeverRedirected) {
  a_->MakeRoom();
  const PeerId old = b_->Connect(1);
  ASSERT_TRUE(b_->Last<net::Welcome>(old));
  EXPECT_EQ(b_->Last<net::Welcome>(old)->protocol, 1u);
  b_->JoinRandom(old);
  EXPECT_FALSE(b_->Last<net::Redirect>(old));
  ASSERT_TRUE(b_->Last<net::Failed>(old));
  EXPECT_EQ(b_->Last<net::Failed>(old)->reason, Reason::NoMatch);
  // It creates its room where it is, whatever the load.
  b_->Send(old, net::CreateRoom{"", 2, {{kKey, kKey}}, {kKey}, true, true});
  EXPECT_TRUE(b_->Last<net::Joined>(old));
  EXPECT_FALSE(b_->Last<net::Redirect>(old));
}

TEST_F(ClusterDirectoryTest, NewRoomsGoToTheLeastLoadedNode) {
  // Node a reports load; b is empty, so a's creators are sent to b.
  a_->directory().Heartbeat(50, 5);
  b_->directory().Heartbeat(0, 0);
  const PeerId creator = a_->Connect();
  a_->Send(creator, net::CreateRoom{"", 2, {{kKey, kKey}}, {kKey}, true, true});
  const net::Redirect* move = a_->Last<net::Redirect>(creator);
  ASSERT_TRUE(move);
  EXPECT_EQ(move->address, "b:27650");
  EXPECT_TRUE(move->room.empty());
  // Where a redirect leads, the room is made at once.
  const PeerId arrived = b_->Connect();
  b_->Send(arrived, net::CreateRoom{"", 2, {{kKey, kKey}}, {kKey}, true, true, true});
  EXPECT_TRUE(b_->Last<net::Joined>(arrived));
}

TEST_F(ClusterDirectoryTest, NamedRoomsAreFoundOnAnyNodeAndTheirNamesAreUnique) {
  const PeerId owner = a_->Connect();
  a_->Send(owner, net::CreateRoom{"hall", 3, {}, {}, true, true, true});
  ASSERT_TRUE(a_->Last<net::Joined>(owner));
  const PeerId rival = b_->Connect();
  b_->Send(rival, net::CreateRoom{"hall", 3, {}, {}, true, true, true});
  ASSERT_TRUE(b_->Last<net::Failed>(rival));
  EXPECT_EQ(b_->Last<net::Failed>(rival)->reason, Reason::NameTaken);

  const PeerId guest = b_->Connect();
  b_->Send(guest, net::JoinRoom{"hall", ""});
  ASSERT_TRUE(b_->Last<net::Redirect>(guest));
  EXPECT_EQ(b_->Last<net::Redirect>(guest)->address, "a:27650");
  // Closed: refused as closed, wherever it is asked.
  a_->Send(owner, net::SetRoomProperties{{}, false, std::nullopt});
  const PeerId late = b_->Connect();
  b_->Send(late, net::JoinRoom{"hall", ""});
  ASSERT_TRUE(b_->Last<net::Failed>(late));
  EXPECT_EQ(b_->Last<net::Failed>(late)->reason, Reason::RoomClosed);
}

TEST_F(ClusterDirectoryTest, SerialMatchingTurnsOverTheRoomsOfEveryNode) {
  const std::string rooms[] = {a_->MakeRoom(3), b_->MakeRoom(3)};
  std::vector<std::string> got;
  for (int i = 0; i < 2; ++i) {
    const PeerId id = a_->Connect();
    a_->Send(id, net::JoinRandomRoom{{{kKey, kKey}}, 3, net::MatchingMode::SerialMatching});
    if (const net::Joined* joined = a_->Last<net::Joined>(id)) got.push_back(joined->room);
    if (const net::Redirect* move = a_->Last<net::Redirect>(id)) got.push_back(move->room);
  }
  EXPECT_EQ(got, (std::vector<std::string>{rooms[0], rooms[1]}));
}

TEST_F(ClusterDirectoryTest, RoomsLeaveTheDirectoryWithTheirLastPlayerAndTheirNode) {
  const std::string room = a_->MakeRoom();
  ASSERT_TRUE(redis_->Command({"EXISTS", "fs:room:" + room})->integer);
  a_.reset();  // the node stops: it takes its entry and its rooms along
  EXPECT_FALSE(redis_->Command({"EXISTS", "fs:room:" + room})->integer);
  EXPECT_FALSE(redis_->Command({"EXISTS", "fs:node:a"})->integer);
  const PeerId joiner = b_->Connect();
  b_->JoinRandom(joiner);
  ASSERT_TRUE(b_->Last<net::Failed>(joiner));
}

}  // namespace
}  // namespace flipstick::server::testing
