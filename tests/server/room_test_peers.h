#pragma once
// A room service driven by hand: fake peers connect, send encoded packets and read what the
// service sent them, all in one thread with a clock the test moves.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/network/wire/codec.h"
#include "platform/network/wire/limits.h"
#include "server/room/room_service.h"

namespace flipstick::server::testing {

class RoomServiceFixture : public ::testing::Test {
 protected:
  RoomServiceFixture() : service_("t", directory_, ServiceLimits{}, [this](const std::string& line) { logs.push_back(line); }) {}

  // A welcomed peer of game version `version`.
  PeerId Connect(const std::string& version = "1.5") {
    const PeerId id = nextPeer_++;
    service_.Connected(id, "127.0.0." + std::to_string(id) + ":4000", now);
    Send(id, net::Hello{net::kProtocolVersion, version});
    return id;
  }
  void Send(PeerId id, const net::ClientPacket& packet) {
    const uint8_t channel = std::holds_alternative<net::Motion>(packet) ? net::kMotionChannel : net::kReliableChannel;
    SendBytes(id, net::Encode(packet), channel);
  }
  void SendBytes(PeerId id, const std::string& bytes, uint8_t channel = net::kReliableChannel) {
    service_.Received(id, channel, bytes, now);
    Pump();
  }
  void Disconnect(PeerId id) {
    service_.Disconnected(id, "connection lost");
    Pump();
  }
  void Pump() {
    for (const Outgoing& out : service_.TakeOutgoing()) {
      net::ServerPacket packet;
      std::string error;
      EXPECT_TRUE(net::Decode(*out.bytes, packet, error)) << error;
      for (PeerId to : out.to) {
        inbox[to].push_back(packet);
        channels[to].push_back(out.channel);
      }
    }
    for (const PeerDrop& drop : service_.TakeDrops()) dropped[drop.peer] = drop.reason;
  }
  template <class T> std::vector<T> Got(PeerId id) const {
    std::vector<T> found;
    const auto it = inbox.find(id);
    if (it == inbox.end()) return found;
    for (const net::ServerPacket& p : it->second)
      if (const T* t = std::get_if<T>(&p)) found.push_back(*t);
    return found;
  }
  void ClearInboxes() {
    inbox.clear();
    channels.clear();
  }

  // Connected, welcomed, and in a new room of `size` with the mode key as its lobby property.
  PeerId CreateRoom(const std::string& key = "KestravoTypeGame1SizeRoom2", uint8_t size = 2,
                    const std::string& version = "1.5") {
    const PeerId id = Connect(version);
    Send(id, net::CreateRoom{"", size, {{key, key}}, {key}, true, true});
    return id;
  }
  PeerId JoinRandom(const std::string& key = "KestravoTypeGame1SizeRoom2", uint8_t size = 2,
                    net::MatchingMode mode = net::MatchingMode::SerialMatching, const std::string& version = "1.5") {
    const PeerId id = Connect(version);
    Send(id, net::JoinRandomRoom{{{key, key}}, size, mode});
    return id;
  }
  std::string RoomOf(PeerId id) const {
    const auto joined = Got<net::Joined>(id);
    return joined.empty() ? "" : joined.back().room;
  }
  int32_t ActorOf(PeerId id) const {
    const auto joined = Got<net::Joined>(id);
    return joined.empty() ? 0 : joined.back().actor;
  }
  // `count` welcomed peers in a new room `name` of `size`, the first its creator.
  std::vector<PeerId> PeersIn(const std::string& name, uint8_t size, int count) {
    std::vector<PeerId> peers;
    for (int i = 0; i < count; ++i) {
      peers.push_back(Connect());
      if (i == 0) Send(peers.back(), net::CreateRoom{name, size, {}, {}, true, true});
      else Send(peers.back(), net::JoinRoom{name});
    }
    return peers;
  }
  // The objects and messages `id` received, in order: "make <template>", "<message> from <actor>".
  std::vector<std::string> ObjectsAndMessages(PeerId id) const {
    std::vector<std::string> lines;
    const auto it = inbox.find(id);
    if (it == inbox.end()) return lines;
    for (const net::ServerPacket& p : it->second) {
      if (const auto* made = std::get_if<net::Instantiated>(&p)) lines.push_back("make " + made->templatePath);
      if (const auto* m = std::get_if<net::Message>(&p)) lines.push_back(m->name + " from " + std::to_string(m->sender));
    }
    return lines;
  }
  static int32_t ViewOf(int32_t actor, int32_t n) { return actor * net::kViewsPerActor + n; }

  LocalRoomDirectory directory_{7};
  std::vector<std::string> logs;
  RoomService service_;
  double now = 100.0;
  std::map<PeerId, std::vector<net::ServerPacket>> inbox;
  std::map<PeerId, std::vector<uint8_t>> channels;
  std::map<PeerId, net::Reason> dropped;

 private:
  PeerId nextPeer_ = 1;
};

}  // namespace flipstick::server::testing
