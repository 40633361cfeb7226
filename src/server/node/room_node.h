#pragma once
// One node of the room service: an ENet host around the room rules (server/room). One loop
// owns both, so the rules need no locks. Used by the flipstick-server program and by the game
// when it hosts the service itself.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/node/handshake_gate.h"
#include "server/node/host_set.h"
#include "server/node/turnaround.h"
#include "server/room/room_directory.h"
#include "server/room/room_service.h"

struct _ENetHost;

namespace flipstick::server {

struct NodeOptions {
  std::string host = "0.0.0.0";  // address to listen on
  uint16_t port = 27650;         // 0: any free port (see RoomNode::port)
  std::string name = "node";     // prefix of the room names this node gives
  size_t maxPeers = 4000;        // over 4095 (ENet's most per host) the node takes several hosts
  // Connections still in ENet's handshake at once, and how long one may take (see
  // HandshakeGate): a flood of connects from forged addresses cannot take the free slots.
  size_t maxHandshakes = 256;
  double handshakeSeconds = 1.0;
  uint32_t peerTimeoutMs = 5000; // a silent peer is dropped after this
  double statsSeconds = 10.0;    // period of the stats log line; 0: none
  // Where clients reach this node, as a directory shared by several nodes lists it; and that
  // directory. Without one the node keeps its own.
  std::string publicAddress;
  RoomDirectory* directory = nullptr;
  ServiceLimits limits;
  // A node of a cluster: the Redis that holds the shared room directory ("redis://host:port"),
  // in place of `directory`. The public address defaults to the listen address.
  std::string redis;
  double nodeExpirySeconds = 3.0;  // a node silent this long leaves the directory
};

class ClusterDirectory;

class RoomNode {
 public:
  using Log = std::function<void(const std::string&)>;

  // Binds the port; nullptr with `error` set when it cannot.
  static std::unique_ptr<RoomNode> Open(const NodeOptions& options, Log log, std::string& error);
  ~RoomNode();
  RoomNode(const RoomNode&) = delete;
  RoomNode& operator=(const RoomNode&) = delete;

  uint16_t port() const { return hosts_.port(); }
  // Serves until `stop` is set, then tells every peer and closes.
  void Run(const std::atomic<bool>& stop);
  // One round: waits up to `waitMs` for traffic, handles all of it, sends what it caused.
  void Poll(uint32_t waitMs);
  void ShutDown();

  const RoomService& rules() const { return rules_; }
  // Since the last stats line (or since the start, with no stats lines).
  const Turnaround& turnaround() const { return turnaround_; }
  HandshakeCounters handshakeCounters() const;

 private:
  RoomNode(const NodeOptions& options, Log log, HostSet hosts);
  // Hands what `host` received to the rules (waiting up to `waitMs` for it).
  void Service(_ENetHost* host, uint32_t waitMs, double& batchTaken, uint64_t& received);
  void Flush();
  void LogStats(double now);
  void Heartbeat(double now);

  NodeOptions options_;
  Log log_;
  HostSet hosts_;
  std::vector<std::unique_ptr<HandshakeGate>> gates_;  // one per host
  std::unique_ptr<RoomDirectory> directory_;  // this node's own, or the cluster's
  ClusterDirectory* cluster_ = nullptr;        // directory_, when this node is part of a cluster
  double nextHeartbeat_ = 0;
  RoomService rules_;
  uint64_t nextPeerId_ = 1;
  struct Peers;
  std::unique_ptr<Peers> peers_;
  double lastStats_ = 0;
  ServiceCounters statsBase_;
  uint64_t redisBase_ = 0;
  HandshakeCounters handshakeBase_;
  Turnaround turnaround_;
};

double NodeClockSeconds();

}  // namespace flipstick::server
