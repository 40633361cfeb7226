// Three real flipstick-server nodes sharing one Redis on loopback, with the game's own room
// client: players of one mode key meet across the nodes, other sizes and versions never do,
// a race for the last place admits one, a killed node leaves the directory and nobody is
// sent to it, and the nodes carry on through a Redis restart.
#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/network/room_client.h"
#include "platform/network/room_test_clients.h"
#include "support/redis_process.h"
#include "support/server_process.h"

namespace flipstick::net::testing {
namespace {

using flipstick::testing::FreeLoopbackPort;
using flipstick::testing::RedisProcess;
using flipstick::testing::ServerProcess;

std::string Key(int size) { return "KestravoTypeGame1SizeRoom" + std::to_string(size); }

class RoomClusterE2e : public ::testing::Test {
 protected:
  static constexpr int kNodes = 3;

  void SetUp() override {
    redis_ = std::make_unique<RedisProcess>();
    ASSERT_TRUE(redis_->running());
    for (int i = 0; i < kNodes; ++i) {
      nodes_.push_back(StartNode(redis_->url(), "n" + std::to_string(i)));
      ASSERT_TRUE(nodes_.back()->running()) << nodes_.back()->log();
      ASSERT_NE(nodes_.back()->log().find("joined the room directory"), std::string::npos) << nodes_.back()->log();
    }
  }
  void TearDown() override { clients_.clear(); }

  static std::unique_ptr<ServerProcess> StartNode(const std::string& redis, const std::string& name) {
    // Short timeouts so that losses show quickly; the node's expiry is 2 s.
    return std::make_unique<ServerProcess>(0, std::vector<std::string>{"--redis", redis, "--name", name, "--peer-timeout",
                                                                        "2", "--node-expiry", "2"});
  }

  TestClient& AddClient(const std::string& server) {
    OnlineSettings settings;
    settings.servers = {server};
    settings.connectTimeout = 3.0f;
    settings.disconnectTimeout = 2.0f;
    clients_.push_back(std::make_unique<TestClient>(settings));
    return *clients_.back();
  }
  TestClient& AddClient(int node) { return AddClient(nodes_[node]->address()); }

  bool PumpUntil(const std::function<bool()>& done, double boundSeconds = 20.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < until) {
      for (auto& c : clients_) c->client.Service();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void Connect(TestClient& c, const std::string& version = "1.5") {
    c.client.ConnectToBestRegion(version);
    ASSERT_TRUE(PumpUntil([&] { return c.client.state() == ConnectionState::ConnectedToServer; }));
  }
  // As the online scenes do it: join at random (serial matching), create when nothing fits.
  void Enter(TestClient& c, int size = 2, const std::string& version = "1.5") {
    Connect(c, version);
    c.client.JoinRandomRoom({{Key(size), Key(size)}}, static_cast<uint8_t>(size), MatchingMode::SerialMatching);
    ASSERT_TRUE(PumpUntil([&] { return c.client.inRoom() || c.events.Has("random failed NoMatch"); }));
    if (c.client.inRoom()) return;
    RoomOptions options;
    options.maxPlayers = static_cast<uint8_t>(size);
    options.properties = {{Key(size), Key(size)}};
    options.lobbyProperties = {Key(size)};
    ASSERT_TRUE(c.client.CreateRoom(options));
    ASSERT_TRUE(PumpUntil([&] { return c.client.inRoom(); }));
  }
  // Two players, on nodes 0 and 1, in one room of `size`; the first is returned.
  TestClient& RoomOfTwo(int size) {
    TestClient& first = AddClient(0);
    Enter(first, size);
    TestClient& second = AddClient(1);
    Enter(second, size);
    EXPECT_EQ(second.client.roomName(), first.client.roomName());
    return first;
  }
  int JoinedEvents(const TestClient& c) const {
    return static_cast<int>(std::count(c.events.lines.begin(), c.events.lines.end(), "joined"));
  }
  std::string RoomNode(const std::string& room) {
    const auto node = redis_->Command({"HGET", "fs:room:" + room, "node"});
    return node ? node->text : "";
  }
  bool NodeListed(const std::string& node) {
    const auto exists = redis_->Command({"EXISTS", "fs:node:" + node});
    return exists && exists->integer == 1;
  }
  // Waits (serving the clients) until `check` holds, polling Redis now and then.
  bool WaitFor(const std::function<bool()>& check, double boundSeconds = 15.0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
    while (std::chrono::steady_clock::now() < until) {
      if (check()) return true;
      PumpUntil([] { return false; }, 0.05);
    }
    return false;
  }

  std::unique_ptr<RedisProcess> redis_;
  std::vector<std::unique_ptr<ServerProcess>> nodes_;
  std::vector<std::unique_ptr<TestClient>> clients_;
};

TEST_F(RoomClusterE2e, PlayersOfOneModeKeyOnDifferentNodesMeet) {
  // Six players, two on each node, arriving in turn: they pair up whatever node they chose.
  std::vector<TestClient*> players;
  for (int i = 0; i < 6; ++i) {
    players.push_back(&AddClient(i % kNodes));
    Enter(*players.back());
  }
  std::set<std::string> rooms;
  for (int pair = 0; pair < 3; ++pair) {
    TestClient& first = *players[2 * pair];
    TestClient& second = *players[2 * pair + 1];
    EXPECT_TRUE(first.events.Has("created"));
    EXPECT_EQ(second.client.roomName(), first.client.roomName()) << "pair " << pair;
    EXPECT_EQ(second.client.localActor(), 2);
    ASSERT_TRUE(PumpUntil([&] { return first.client.playerCount() == 2; }));
    rooms.insert(first.client.roomName());
    // The game heard of one room only, however many nodes the client went through.
    EXPECT_EQ(JoinedEvents(first), 1);
    EXPECT_EQ(JoinedEvents(second), 1);
    EXPECT_EQ(std::count(second.events.lines.begin(), second.events.lines.end(), "connected"), 1);
  }
  EXPECT_EQ(rooms.size(), 3u);
  // Players first connected to different nodes share rooms, so some were handed over.
  int moved = 0;
  for (int i = 0; i < 6; ++i) moved += players[i]->client.server() != nodes_[i % kNodes]->address();
  EXPECT_GT(moved, 0);
  // New rooms went to the least loaded nodes: the three rooms are on three nodes.
  std::set<std::string> roomNodes;
  for (const std::string& room : rooms) roomNodes.insert(RoomNode(room));
  EXPECT_EQ(roomNodes.size(), 3u);
}

TEST_F(RoomClusterE2e, OtherSizesAndVersionsNeverMeet) {
  struct Kind {
    int size;
    std::string version;
  };
  const std::vector<Kind> kinds = {{2, "1.5"}, {4, "1.5"}, {2, "1.6"}};
  std::vector<std::pair<TestClient*, size_t>> players;
  for (int round = 0; round < 2; ++round)
    for (size_t k = 0; k < kinds.size(); ++k) {
      TestClient& c = AddClient(static_cast<int>((round + k) % kNodes));
      Enter(c, kinds[k].size, kinds[k].version);
      players.emplace_back(&c, k);
    }
  for (const auto& [a, kindA] : players)
    for (const auto& [b, kindB] : players) {
      if (a == b) continue;
      EXPECT_EQ(a->client.roomName() == b->client.roomName(), kindA == kindB)
          << "size " << kinds[kindA].size << " v" << kinds[kindA].version << " and size " << kinds[kindB].size << " v"
          << kinds[kindB].version;
    }
}

TEST_F(RoomClusterE2e, ARaceForTheLastPlaceAdmitsExactlyOne) {
  TestClient& owner = RoomOfTwo(3);

  // Twelve players on all three nodes ask at once for the one place left.
  std::vector<TestClient*> racers;
  for (int i = 0; i < 12; ++i) {
    racers.push_back(&AddClient(i % kNodes));
    Connect(*racers.back());
  }
  for (TestClient* r : racers) r->client.JoinRandomRoom({{Key(3), Key(3)}}, 3, MatchingMode::FillRoom);
  ASSERT_TRUE(PumpUntil([&] {
    return std::all_of(racers.begin(), racers.end(),
                       [](TestClient* r) { return r->client.inRoom() || r->events.Has("random failed NoMatch"); });
  }));
  int admitted = 0, moved = 0;
  for (size_t i = 0; i < racers.size(); ++i) {
    admitted += racers[i]->client.inRoom();
    moved += racers[i]->client.server() != nodes_[i % kNodes]->address();
  }
  EXPECT_EQ(admitted, 1);
  // The place was held for one of them in Redis: nobody else was even sent to the room's node.
  EXPECT_LE(moved, 1);
  ASSERT_TRUE(PumpUntil([&] { return owner.client.playerCount() == 3; }));
  // Nobody else gets in later either.
  PumpUntil([] { return false; }, 0.5);
  EXPECT_EQ(owner.client.playerCount(), 3);
}

TEST_F(RoomClusterE2e, AKilledNodeLeavesTheDirectoryAndNobodyIsSentThere) {
  // A room with two places free, on whichever node it was placed.
  TestClient& a = RoomOfTwo(4);
  TestClient& b = *clients_[1];
  const std::string room = a.client.roomName();
  const std::string dead = RoomNode(room);
  ASSERT_FALSE(dead.empty());
  int victim = -1;
  for (int i = 0; i < kNodes; ++i)
    if (nodes_[i]->address() == a.client.server()) victim = i;
  ASSERT_GE(victim, 0);

  nodes_[victim]->Stop(SIGKILL);
  // Its players see a disconnected state.
  ASSERT_TRUE(PumpUntil([&] { return !a.client.connected() && !b.client.connected(); }));
  EXPECT_EQ(a.client.state(), ConnectionState::Disconnected);
  // Its entry expires, and a live node clears its rooms.
  ASSERT_TRUE(WaitFor([&] { return !NodeListed(dead); }));
  ASSERT_TRUE(WaitFor([&] { return RoomNode(room).empty(); }));

  // Joiners on the live nodes stay there: they meet each other in a new room, not the dead one.
  std::vector<TestClient*> later;
  for (int i = 0; i < kNodes; ++i) {
    if (i == victim) continue;
    TestClient& c = AddClient(i);
    Enter(c, 4);
    later.push_back(&c);
  }
  for (TestClient* c : later) {
    EXPECT_NE(c->client.server(), nodes_[victim]->address());
    EXPECT_NE(c->client.roomName(), room);
    EXPECT_EQ(c->client.roomName(), later[0]->client.roomName());
  }
  // The other nodes carry on: they logged the clean-up and no errors.
  bool cleared = false;
  for (int i = 0; i < kNodes; ++i)
    if (i != victim) cleared |= nodes_[i]->log().find("cleared 1 expired node(s)") != std::string::npos;
  EXPECT_TRUE(cleared);
}

TEST_F(RoomClusterE2e, RoomsCarryOnThroughARedisRestartAndAreOfferedAgain) {
  TestClient& a = AddClient(0);
  Enter(a);
  const std::string room = a.client.roomName();
  int home = -1;
  for (int i = 0; i < kNodes; ++i)
    if (nodes_[i]->address() == a.client.server()) home = i;
  ASSERT_GE(home, 0);
  const int other = (home + 1) % kNodes;

  redis_->Kill();
  // Every node notices at its next heartbeat and keeps serving alone.
  ASSERT_TRUE(WaitFor([&] {
    for (auto& node : nodes_)
      if (node->log().find("lost Redis") == std::string::npos) return false;
    return true;
  }));
  EXPECT_TRUE(a.client.inRoom());
  // Meanwhile another node does not offer the room.
  TestClient& c = AddClient(other);
  Connect(c);
  c.client.JoinRandomRoom({{Key(2), Key(2)}}, 2, MatchingMode::SerialMatching);
  ASSERT_TRUE(PumpUntil([&] { return c.client.inRoom() || c.events.Has("random failed NoMatch"); }));
  EXPECT_FALSE(c.client.inRoom());
  // The room's own node still serves it (a message goes round).
  ASSERT_TRUE(a.client.SendRoomMessage(2, "Ping", {}, MessageTarget::All));

  ASSERT_TRUE(redis_->Restart());
  ASSERT_TRUE(WaitFor([&] {
    for (auto& node : nodes_)
      if (node->log().find("rejoined the room directory") == std::string::npos) return false;
    return !RoomNode(room).empty();
  }));
  c.events.lines.clear();
  c.client.JoinRandomRoom({{Key(2), Key(2)}}, 2, MatchingMode::SerialMatching);
  ASSERT_TRUE(PumpUntil([&] { return c.client.inRoom() || c.events.Has("random failed NoMatch"); }));
  EXPECT_EQ(c.client.roomName(), room);
  ASSERT_TRUE(PumpUntil([&] { return a.events.Has("entered 2"); }));
}

TEST(RoomClusterStart, ANodeWhoseRedisIsDownStartsAloneWithAWarningAndServes) {
  const uint16_t nothing = FreeLoopbackPort();
  ServerProcess node(0, {"--redis", "redis://127.0.0.1:" + std::to_string(nothing), "--name", "solo"});
  ASSERT_TRUE(node.running()) << node.log();
  EXPECT_NE(node.log().find("warning: Redis at redis://127.0.0.1:" + std::to_string(nothing) + " does not answer"),
            std::string::npos)
      << node.log();

  OnlineSettings settings;
  settings.servers = {node.address()};
  TestClient a(settings), b(settings);
  auto pump = [&](const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until && !done()) {
      a.client.Service();
      b.client.Service();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  RoomOptions options;
  options.name = "solo-room";
  a.client.ConnectToBestRegion("1.5");
  b.client.ConnectToBestRegion("1.5");
  ASSERT_TRUE(pump([&] { return a.client.state() == ConnectionState::ConnectedToServer && b.client.connected(); }));
  ASSERT_TRUE(a.client.CreateRoom(options));
  ASSERT_TRUE(pump([&] { return a.client.inRoom(); }));
  ASSERT_TRUE(b.client.JoinRoom("solo-room"));
  ASSERT_TRUE(pump([&] { return b.client.inRoom(); }));
}

}  // namespace
}  // namespace flipstick::net::testing
