#pragma once
// Real room clients against a real node on a free loopback port, in one test process: the
// node serves on its own thread, the clients are pumped here until what a test waits for has
// happened (or a generous bound passes, which fails the wait).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/network/local_service_host.h"
#include "platform/network/room_client.h"

namespace flipstick::net::testing {

// Records every event as a line, and runs a test's reaction to each if it sets one.
class EventLog : public RoomEvents {
 public:
  std::vector<std::string> lines;
  std::vector<NetworkObjectInfo> made;
  std::vector<RoomMessage> messages;
  std::vector<std::pair<int32_t, std::string>> motion;  // view id, bytes
  std::function<void()> onSerialize;

  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }

  void OnConnectedToServer() override { lines.push_back("connected"); }
  void OnConnectFailed(std::string_view cause) override { lines.push_back("connect failed " + std::string(cause)); }
  void OnDisconnected(std::string_view cause) override { lines.push_back("disconnected " + std::string(cause)); }
  void OnCreatedRoom() override { lines.push_back("created"); }
  void OnJoinedRoom() override { lines.push_back("joined"); }
  void OnJoinRandomFailed(Reason reason) override { lines.push_back(std::string("random failed ") + ReasonName(reason)); }
  void OnJoinRoomFailed(Reason reason, std::string_view) override { lines.push_back(std::string("join failed ") + ReasonName(reason)); }
  void OnCreateRoomFailed(Reason reason, std::string_view) override { lines.push_back(std::string("create failed ") + ReasonName(reason)); }
  void OnLeftRoom() override { lines.push_back("left"); }
  void OnPlayerEntered(int32_t actor) override { lines.push_back("entered " + std::to_string(actor)); }
  void OnPlayerLeft(int32_t actor) override { lines.push_back("player left " + std::to_string(actor)); }
  void OnMasterClientSwitched(int32_t actor) override { lines.push_back("master " + std::to_string(actor)); }
  void OnRoomPropertiesChanged() override { lines.push_back("properties"); }
  void OnInstantiate(const NetworkObjectInfo& object) override {
    made.push_back(object);
    lines.push_back("make " + std::to_string(object.viewId));
  }
  void OnDestroy(int32_t viewId) override { lines.push_back("destroy " + std::to_string(viewId)); }
  void OnRoomMessage(const RoomMessage& message) override {
    messages.push_back(message);
    lines.push_back("message " + message.name);
  }
  void OnSerialize() override {
    if (onSerialize) onSerialize();
  }
  void OnMotion(int32_t, int32_t viewId, std::string_view bytes) override { motion.emplace_back(viewId, std::string(bytes)); }
  void OnOperationRefused(PacketType, Reason reason, int32_t) override { lines.push_back(std::string("refused ") + ReasonName(reason)); }
};

struct TestClient {
  explicit TestClient(OnlineSettings settings) : client(std::move(settings)) { client.SetListener(&events); }
  RoomClient client;
  EventLog events;
};

using Clients = std::vector<std::unique_ptr<TestClient>>;

// A free UDP port on loopback, chosen now (released for the code under test to bind).
inline uint16_t FreeUdpPort() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
  close(s);
  return ntohs(address.sin_port);
}

// Services every client until `done` holds; false when it never does within the bound.
inline bool PumpUntil(const Clients& clients, const std::function<bool()>& done, double boundSeconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(boundSeconds);
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& c : clients) c->client.Service();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Connects `c` and puts it in the room for `key`, as the online scenes do: join at random,
// and create the room when none fits.
inline void EnterRoom(const Clients& clients, TestClient& c, const std::string& key, uint8_t size,
                      const std::string& version = "1.5") {
  c.events.lines.clear();
  c.client.ConnectToBestRegion(version);
  ASSERT_TRUE(PumpUntil(clients, [&] { return c.client.state() == ConnectionState::ConnectedToServer; }, 20.0));
  c.client.JoinRandomRoom({{key, key}}, size, MatchingMode::SerialMatching);
  ASSERT_TRUE(PumpUntil(clients, [&] { return c.client.inRoom() || c.events.Has("random failed NoMatch"); }, 20.0));
  if (c.client.inRoom()) return;
  RoomOptions options;
  options.maxPlayers = size;
  options.properties = {{key, key}};
  options.lobbyProperties = {key};
  ASSERT_TRUE(c.client.CreateRoom(options));
  ASSERT_TRUE(PumpUntil(clients, [&] { return c.client.inRoom(); }, 20.0));
}

class RoomClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    host_ = LocalServiceHost::Start(0, error);
    ASSERT_TRUE(host_) << error;
  }

  OnlineSettings Settings() const {
    OnlineSettings settings;
    settings.servers = {"127.0.0.1:" + std::to_string(host_->port())};
    settings.connectTimeout = 5.0f;
    return settings;
  }
  TestClient& AddClient(OnlineSettings settings) {
    clients_.push_back(std::make_unique<TestClient>(std::move(settings)));
    return *clients_.back();
  }
  TestClient& AddClient() { return AddClient(Settings()); }

  bool PumpUntil(const std::function<bool()>& done, double boundSeconds = 10.0) {
    return testing::PumpUntil(clients_, done, boundSeconds);
  }
  void EnterRoom(TestClient& c, const std::string& key = "KestravoTypeGame1SizeRoom2", uint8_t size = 2) {
    testing::EnterRoom(clients_, c, key, size);
  }
  void StopService() { host_.reset(); }

  std::unique_ptr<LocalServiceHost> host_;
  std::vector<std::unique_ptr<TestClient>> clients_;
};

}  // namespace flipstick::net::testing
