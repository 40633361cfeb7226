// Two nodes sharing one room directory: a client on one node that asks for a room held by the
// other is handed over there, as one join.
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/network/room_test_clients.h"
#include "server/node/room_node.h"

namespace flipstick::net::testing {
namespace {

// Stands in for a directory shared by several nodes (each node's loop is its own thread).
class SharedDirectory : public server::RoomDirectory {
 public:
  void Publish(const server::RoomListing& listing) override {
    std::lock_guard<std::mutex> guard(lock_);
    rooms_.Publish(listing);
  }
  void Withdraw(const std::string& name) override {
    std::lock_guard<std::mutex> guard(lock_);
    rooms_.Withdraw(name);
  }
  std::optional<server::RoomListing> FindRandom(const std::string& version, const JoinRandomRoom& request) override {
    std::lock_guard<std::mutex> guard(lock_);
    return rooms_.FindRandom(version, request);
  }
  std::optional<server::RoomListing> Find(const std::string& name) const override {
    std::lock_guard<std::mutex> guard(lock_);
    return rooms_.Find(name);
  }

 private:
  mutable std::mutex lock_;
  server::LocalRoomDirectory rooms_;
};

class Node {
 public:
  Node(const std::string& name, SharedDirectory& directory) {
    server::NodeOptions options;
    options.host = "127.0.0.1";
    options.port = FreeUdpPort();
    options.name = name;
    options.statsSeconds = 0;
    options.publicAddress = "127.0.0.1:" + std::to_string(options.port);
    options.directory = &directory;
    std::string error;
    node_ = server::RoomNode::Open(options, [](const std::string&) {}, error);
    EXPECT_TRUE(node_) << error;
    if (node_) thread_ = std::thread([this] { node_->Run(stop_); });
    address = options.publicAddress;
  }
  ~Node() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string address;

 private:
  std::unique_ptr<server::RoomNode> node_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

TEST(RoomHandover, AJoinerIsMovedToTheNodeThatHoldsTheRoom) {
  SharedDirectory directory;
  Node a("a", directory), b("b", directory);
  Clients clients;
  const auto add = [&](const std::string& server) -> TestClient& {
    OnlineSettings settings;
    settings.servers = {server};
    clients.push_back(std::make_unique<TestClient>(settings));
    return *clients.back();
  };
  TestClient& host = add(b.address);
  EnterRoom(clients, host, "KestravoTypeGame1SizeRoom2", 2);
  ASSERT_TRUE(host.events.Has("created"));
  EXPECT_EQ(host.client.roomName().rfind("b-", 0), 0u);

  TestClient& guest = add(a.address);
  EnterRoom(clients, guest, "KestravoTypeGame1SizeRoom2", 2);
  EXPECT_EQ(guest.client.roomName(), host.client.roomName());
  EXPECT_EQ(guest.client.server(), b.address);
  EXPECT_FALSE(guest.events.Has("random failed NoMatch"));
  EXPECT_EQ(std::count(guest.events.lines.begin(), guest.events.lines.end(), "connected"), 1);
  EXPECT_EQ(guest.client.localActor(), 2);
  ASSERT_TRUE(PumpUntil(clients, [&] { return host.events.Has("entered 2"); }, 10.0));

  // By name too, and a room that filled meanwhile reads as no match for a random join.
  TestClient& late = add(a.address);
  late.client.ConnectToBestRegion("1.5");
  ASSERT_TRUE(PumpUntil(clients, [&] { return late.client.connected(); }, 10.0));
  late.client.JoinRoom(host.client.roomName());
  ASSERT_TRUE(PumpUntil(clients, [&] { return late.events.Has("join failed RoomFull"); }, 10.0));
}

}  // namespace
}  // namespace flipstick::net::testing
