#pragma once
// The rules of one node, without sockets: handshake, rooms, matching, actors and the master
// client, the cache, clean-up on leave, authority and per-peer limits. The transport shell
// (server/node) feeds it connects, packets and disconnects with the time, and sends what it
// queues; so every rule can be driven and checked deterministically.
//
// Single-threaded by design: a node runs one loop, and nothing here takes a lock.
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/network/wire/limits.h"
#include "platform/network/wire/packets.h"
#include "server/room/room.h"
#include "server/room/room_directory.h"

namespace flipstick::server {

struct ServiceLimits {
  uint32_t packetsPerSecond = 500;     // per peer, both channels
  uint32_t bytesPerSecond = 64 * 1024; // per peer
  size_t cacheEntriesPerRoom = 2000;   // buffered messages + live instantiations
  double handshakeSeconds = 5.0;       // from connect to Hello
};

struct Outgoing {
  std::vector<PeerId> to;
  uint8_t channel = 0;  // net::kReliableChannel (reliable) or net::kMotionChannel (unreliable)
  Bytes bytes;
};

struct PeerDrop {
  PeerId peer = 0;
  net::Reason reason = net::Reason::None;
};

struct ServiceCounters {
  uint64_t packetsIn = 0;
  uint64_t packetsOut = 0;  // one per receiving peer
  uint64_t bytesIn = 0;
  uint64_t bytesOut = 0;
  uint64_t refusals = 0;    // operations answered with Failed
  uint64_t drops = 0;       // peers dropped for breaking a rule
};

class RoomService {
 public:
  using Log = std::function<void(const std::string&)>;

  // `address` is where clients reach this node ("host:port"), as the directory lists it;
  // rooms the directory places on another address are answered with a Redirect there.
  RoomService(std::string node, RoomDirectory& directory, ServiceLimits limits, Log log, std::string address = "");

  void Connected(PeerId peer, std::string address, double now);
  void Received(PeerId peer, uint8_t channel, std::string_view bytes, double now);
  // The transport lost the peer (it left, timed out or was dropped): it leaves its room.
  void Disconnected(PeerId peer, std::string_view why);
  // Drops peers that connected but never said Hello in time.
  void Tick(double now);
  // Every peer is told the node is going away, then dropped.
  void ShutDown();

  // What to send and whom to drop since the last call (the shell empties both every loop).
  std::vector<Outgoing> TakeOutgoing() { return std::exchange(outgoing_, {}); }
  std::vector<PeerDrop> TakeDrops() { return std::exchange(drops_, {}); }

  size_t peerCount() const { return peers_.size(); }
  size_t roomCount() const { return rooms_.size(); }
  const ServiceCounters& counters() const { return counters_; }
  const Room* FindRoom(const std::string& name) const;

 private:
  struct Peer {
    std::string address;
    double connectedAt = 0;
    bool welcomed = false;
    std::string gameVersion;
    uint32_t protocol = 0;
    Room* room = nullptr;
    int32_t actor = 0;
    double windowStart = 0;  // the one-second window the counts below belong to
    uint32_t windowPackets = 0;
    uint32_t windowBytes = 0;
    // The interest groups it receives the motion and messages of; group 0 always.
    std::bitset<net::kInterestGroups> groups = 1;
    bool Receives(uint8_t group) const { return groups[group]; }
  };

  void Handle(PeerId id, Peer& peer, net::ClientPacket& packet);
  void OnHello(PeerId id, Peer& peer, const net::Hello& hello);
  void OnCreate(PeerId id, Peer& peer, const net::CreateRoom& create);
  void OnJoin(PeerId id, Peer& peer, const net::JoinRoom& join);
  void OnJoinRandom(PeerId id, Peer& peer, const net::JoinRandomRoom& join);
  void OnSetProperties(PeerId id, Peer& peer, const net::SetRoomProperties& set);
  void OnMessage(PeerId id, Peer& peer, net::SendMessage& message);
  void OnInstantiate(PeerId id, Peer& peer, const net::Instantiate& instantiate);
  void OnDestroy(PeerId id, Peer& peer, const net::Destroy& destroy);
  void OnMotion(Peer& peer, net::Motion& motion);
  void OnSetInterestGroups(PeerId id, Peer& peer, const net::SetInterestGroups& set);
  // The peers of `room` but `actor` that receive interest group `group`.
  std::vector<PeerId> Subscribers(const Room& room, int32_t actor, uint8_t group) const;

  // Puts the peer in the room as a new actor and sends it the room and its cache.
  void Enter(PeerId id, Peer& peer, Room& room, bool created);
  // Takes the peer out of its room: its objects and cache entries go, the master passes on,
  // an empty room closes.
  void Leave(Peer& peer, std::string_view why);
  void Publish(const Room& room);
  // Whether the peer's client can be handed over to another node of a cluster.
  static bool CanMove(const Peer& peer);
  // Sends the peer to the node that holds its room.
  void HandOver(PeerId id, const Placement& place);

  void Fail(PeerId id, net::PacketType operation, net::Reason reason, std::string detail, int32_t viewId = 0);
  void Drop(PeerId id, net::Reason reason, const std::string& detail);
  void Send(PeerId to, const net::ServerPacket& packet);
  void Send(std::vector<PeerId> to, Bytes bytes, uint8_t channel);
  static Bytes EncodeShared(const net::ServerPacket& packet);

  std::string node_;
  std::string address_;
  RoomDirectory& directory_;
  ServiceLimits limits_;
  Log log_;
  std::unordered_map<PeerId, Peer> peers_;
  std::vector<PeerId> awaitingHello_;  // connected, not yet welcomed: Tick checks only these
  std::map<std::string, std::unique_ptr<Room>> rooms_;
  uint64_t roomSerial_ = 0;
  std::vector<Outgoing> outgoing_;
  std::vector<PeerDrop> drops_;
  ServiceCounters counters_;
};

}  // namespace flipstick::server
