// A flood of connect requests from many loopback addresses that never finish ENet's handshake
// (as forged source addresses would) must not lock a node: players already in a room keep
// playing, and a new player still gets in.
#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <random>

#include <enet/enet.h>

#include "platform/network/room_test_clients.h"
#include "server/node/room_node.h"

namespace flipstick::net::testing {
namespace {

// ENet's connect request as a client sends it, from a socket that will never answer.
std::string ConnectRequest(uint32_t connectId) {
  ENetProtocolConnect connect{};
  connect.header.command = int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE};
  connect.header.channelID = 0xFF;
  connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
  connect.outgoingPeerID = 0;
  connect.incomingSessionID = connect.outgoingSessionID = 0xFF;
  connect.mtu = ENET_HOST_TO_NET_32(1392);
  connect.windowSize = ENET_HOST_TO_NET_32(32768);
  connect.channelCount = ENET_HOST_TO_NET_32(2);
  connect.packetThrottleInterval = ENET_HOST_TO_NET_32(5000);
  connect.packetThrottleAcceleration = connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(2);
  connect.connectID = connectId;
  const uint16_t peer = ENET_HOST_TO_NET_16(ENET_PROTOCOL_MAXIMUM_PEER_ID);
  std::string datagram(reinterpret_cast<const char*>(&peer), sizeof peer);
  datagram.append(reinterpret_cast<const char*>(&connect), sizeof connect);
  return datagram;
}

// Sends connect requests from `sources` loopback addresses (127.0.0.2 up) at about `perSecond`
// until stopped.
class ConnectFlood {
 public:
  ConnectFlood(uint16_t port, int sources, int perSecond) {
    for (int i = 0; i < sources; ++i) {
      const int s = socket(AF_INET, SOCK_DGRAM, 0);
      sockaddr_in from{};
      from.sin_family = AF_INET;
      from.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 2 + static_cast<uint32_t>(i));
      if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0) sockets_.push_back(s);
      else if (s >= 0) close(s);
    }
    to_.sin_family = AF_INET;
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to_.sin_port = htons(port);
    thread_ = std::thread([this, perSecond] { Run(perSecond); });
  }
  ~ConnectFlood() {
    stop_ = true;
    thread_.join();
    for (int s : sockets_) close(s);
  }
  uint64_t sent() const { return sent_; }
  size_t sources() const { return sockets_.size(); }

 private:
  void Run(int perSecond) {
    std::minstd_rand random(7);
    const auto start = std::chrono::steady_clock::now();
    while (!stop_ && !sockets_.empty()) {
      const std::string datagram = ConnectRequest(static_cast<uint32_t>(random()));
      sendto(sockets_[sent_ % sockets_.size()], datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to_),
             sizeof to_);
      ++sent_;
      const auto due = start + std::chrono::microseconds(sent_ * 1000000 / perSecond);
      std::this_thread::sleep_until(due);
    }
  }

  std::vector<int> sockets_;
  sockaddr_in to_{};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

TEST(HandshakeFlood, PlayersPlayOnAndANewcomerGetsInWhileForgedConnectsPourIn) {
  server::NodeOptions options;
  options.host = "127.0.0.1";
  options.port = FreeUdpPort();
  options.maxPeers = 64;  // far fewer slots than the flood asks for in a second
  options.maxHandshakes = 16;
  options.statsSeconds = 0;
  std::string error;
  auto node = server::RoomNode::Open(options, [](const std::string&) {}, error);
  ASSERT_TRUE(node) << error;
  std::atomic<bool> stop{false};
  std::thread serving([&] { node->Run(stop); });

  OnlineSettings settings;
  settings.servers = {"127.0.0.1:" + std::to_string(options.port)};
  settings.connectTimeout = 1.0f;
  Clients clients;
  for (int i = 0; i < 2; ++i) clients.push_back(std::make_unique<TestClient>(settings));
  TestClient& a = *clients[0];
  TestClient& b = *clients[1];
  EnterRoom(clients, a, "flood", 2);
  EnterRoom(clients, b, "flood", 2);
  ASSERT_EQ(a.client.roomName(), b.client.roomName());

  {
    // 3000 a second: each forged connect would hold a slot for a second, 64 slots in 21 ms.
    ConnectFlood flood(options.port, 200, 3000);
    ASSERT_GT(flood.sources(), 100u);
    // The players keep exchanging messages all along.
    int sent = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
    auto nextMessage = std::chrono::steady_clock::now();
    // Once the flood has had time to fill every free slot, a newcomer tries as a player would:
    // connect, and try again if that fails.
    const auto newcomerFrom = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    auto& newcomer = *clients.emplace_back(std::make_unique<TestClient>(settings));
    int attempts = 0;
    while (std::chrono::steady_clock::now() < until || newcomer.client.state() != ConnectionState::ConnectedToServer) {
      if (newcomer.client.state() == ConnectionState::Disconnected && attempts < 10 &&
          std::chrono::steady_clock::now() >= newcomerFrom) {
        ++attempts;
        newcomer.client.ConnectToBestRegion("1.5");
      }
      if (std::chrono::steady_clock::now() >= nextMessage && sent < 15) {
        a.client.SendRoomMessage(1, "Tick", {sent++}, MessageTarget::All);
        nextMessage += std::chrono::milliseconds(100);
      }
      for (const auto& c : clients) c->client.Service();
      if (attempts >= 10 && newcomer.client.state() == ConnectionState::Disconnected) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(newcomer.client.state(), ConnectionState::ConnectedToServer) << attempts << " attempts";
    EXPECT_GT(flood.sent(), 3000u);
    EXPECT_TRUE(PumpUntil(clients, [&] { return b.events.messages.size() >= static_cast<size_t>(sent); }, 5.0));
  }
  EXPECT_EQ(b.events.messages.size(), 15u);
  EXPECT_TRUE(a.client.inRoom());
  EXPECT_TRUE(b.client.inRoom());
  stop = true;
  serving.join();
  // The flood met the gate: handshakes made way for newer ones.
  EXPECT_GT(node->handshakeCounters().evicted, 0u) << node->handshakeCounters().admitted << " admitted, " << node->handshakeCounters().refused << " refused, " << node->handshakeCounters().expired << " expired";
}

}  // namespace
}  // namespace flipstick::net::testing
