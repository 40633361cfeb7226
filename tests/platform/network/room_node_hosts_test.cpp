// A node of more peers than one ENet host holds shares its port among several hosts: clients
// spread over them by the kernel still meet in rooms and hear each other.
#include "platform/network/room_test_clients.h"
#include "server/node/room_node.h"

namespace flipstick::net::testing {
namespace {

TEST(RoomNodeHosts, PlayersOnTheHostsOfOneNodePlayTogether) {
  server::NodeOptions options;
  options.host = "127.0.0.1";
  options.port = 0;
  options.maxPeers = 2 * server::HostSet::kPeersPerHost;  // two hosts on one port
  options.statsSeconds = 0;
  std::string error;
  auto node = server::RoomNode::Open(options, [](const std::string&) {}, error);
  ASSERT_TRUE(node) << error;
  // A single-host node (the game hosting the service, say) cannot bind the shared port.
  server::NodeOptions again = options;
  again.port = node->port();
  again.maxPeers = 100;
  EXPECT_FALSE(server::RoomNode::Open(again, [](const std::string&) {}, error));
  std::atomic<bool> stop{false};
  std::thread serving([&] { node->Run(stop); });

  OnlineSettings settings;
  settings.servers = {"127.0.0.1:" + std::to_string(node->port())};
  settings.connectTimeout = 5.0f;
  // Sixteen clients, each on its own socket: the kernel spreads them over both hosts, so some
  // rooms pair players of different hosts (all on one host: one chance in 2^15).
  Clients clients;
  for (int i = 0; i < 16; ++i) clients.push_back(std::make_unique<TestClient>(settings));
  for (int i = 0; i < 16; ++i) EnterRoom(clients, *clients[i], "pair" + std::to_string(i / 2), 2);
  for (int i = 0; i < 16; i += 2) {
    ASSERT_EQ(clients[i]->client.roomName(), clients[i + 1]->client.roomName()) << i;
    EXPECT_EQ(clients[i + 1]->client.playerCount(), 2) << i;
    clients[i + 1]->client.SendRoomMessage(1, "Hello", {i}, MessageTarget::All);
  }
  EXPECT_TRUE(PumpUntil(clients, [&] {
    for (int i = 0; i < 16; i += 2)
      if (clients[i]->events.messages.empty()) return false;
    return true;
  }, 10.0));
  stop = true;
  serving.join();
}

}  // namespace
}  // namespace flipstick::net::testing
