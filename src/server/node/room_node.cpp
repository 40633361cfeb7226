#include "server/node/room_node.h"

#include <algorithm>
#include <chrono>
#include <random>
#include <sstream>
#include <unordered_map>
#include <vector>

#include <enet/enet.h>

#include "platform/network/wire/limits.h"
#include "server/directory/cluster_directory.h"
#include "server/node/handshake_gate.h"

namespace flipstick::server {

namespace {

// The data a client sends with a disconnect when it leaves on purpose.
constexpr uint32_t kClientLeaving = 1;

// How long a dropped peer has to acknowledge its disconnect before its slot is taken back.
constexpr double kGoodbyeSeconds = 2.0;
// How often handshakes past their deadline are reset.
constexpr double kHandshakeSweepSeconds = 0.1;

std::string AddressText(const ENetAddress& address) {
  char ip[64] = "?";
  enet_address_get_host_ip(&address, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(address.port);
}

// ENet keeps a global state; initialising it once per process is enough.
bool InitialiseEnet() {
  static const bool ok = enet_initialize() == 0;
  return ok;
}

}  // namespace

double NodeClockSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct RoomNode::Peers {
  std::unordered_map<PeerId, ENetPeer*> byId;
  // Dropped peers still saying goodbye; reset when they take too long, so a client that
  // never answers the disconnect cannot keep a slot.
  struct Leaving {
    ENetPeer* peer;
    uint32_t connectId;
    double deadline;
  };
  std::vector<Leaving> leaving;
  double lastSweep = 0;
};

std::unique_ptr<RoomNode> RoomNode::Open(const NodeOptions& options, Log log, std::string& error) {
  if (!InitialiseEnet()) {
    error = "ENet could not be initialised";
    return nullptr;
  }
  HostSet hosts = HostSet::Open(options.host, options.port, options.maxPeers, net::kChannelCount, error);
  if (hosts.empty()) return nullptr;
  NodeOptions settled = options;
  if (!options.redis.empty()) {
    if (!RedisAddress::Parse(options.redis, error)) return nullptr;
    // Room names start with the node's name, so in a cluster each run of a node gets its own.
    char suffix[8];
    std::snprintf(suffix, sizeof suffix, "%06x", static_cast<unsigned>(std::random_device{}() & 0xffffff));
    settled.name = options.name + "-" + suffix;
    if (settled.publicAddress.empty()) {
      settled.publicAddress = (options.host == "0.0.0.0" ? "127.0.0.1" : options.host) + ":" + std::to_string(hosts.port());
      if (options.host == "0.0.0.0")
        log("other nodes send players to " + settled.publicAddress + "; on several machines give --advertise HOST:PORT");
    }
  }
  return std::unique_ptr<RoomNode>(new RoomNode(settled, std::move(log), std::move(hosts)));
}

namespace {

// A directory of the node's own, or the cluster's in Redis; none when the caller gives one.
std::unique_ptr<RoomDirectory> MakeDirectory(const NodeOptions& options, const RoomNode::Log& log) {
  if (options.redis.empty()) return options.directory ? nullptr : std::make_unique<LocalRoomDirectory>();
  std::string error;
  ClusterOptions cluster{options.name, options.publicAddress, options.maxPeers, options.nodeExpirySeconds};
  return std::make_unique<ClusterDirectory>(*RedisAddress::Parse(options.redis, error), cluster, log);
}

}  // namespace

RoomNode::RoomNode(const NodeOptions& options, Log log, HostSet hosts)
    : options_(options),
      log_(std::move(log)),
      hosts_(std::move(hosts)),
      directory_(MakeDirectory(options, log_)),
      cluster_(dynamic_cast<ClusterDirectory*>(directory_.get())),
      rules_(options.name, directory_ ? *directory_ : *options.directory, options.limits, log_, options.publicAddress),
      peers_(std::make_unique<Peers>()),
      lastStats_(NodeClockSeconds()) {
  // The handshake limit is the node's, shared out over its hosts.
  const size_t perHost = (options.maxHandshakes + hosts_.hosts().size() - 1) / hosts_.hosts().size();
  for (ENetHost* host : hosts_.hosts()) gates_.push_back(std::make_unique<HandshakeGate>(host, perHost, options.handshakeSeconds));
}

RoomNode::~RoomNode() { ShutDown(); }

HandshakeCounters RoomNode::handshakeCounters() const {
  HandshakeCounters sum;
  for (const auto& gate : gates_) {
    sum.admitted += gate->counters().admitted;
    sum.refused += gate->counters().refused;
    sum.evicted += gate->counters().evicted;
    sum.expired += gate->counters().expired;
  }
  return sum;
}

void RoomNode::Run(const std::atomic<bool>& stop) {
  while (!stop.load(std::memory_order_relaxed)) Poll(5);
  ShutDown();
}

void RoomNode::Poll(uint32_t waitMs) {
  double batchTaken = 0;
  uint64_t received = 0;
  const uint32_t hostWaitMs = hosts_.Wait(waitMs);
  for (size_t i = 0; i < gates_.size(); ++i) {
    const HandshakeGate::Servicing servicing(*gates_[i]);
    Service(hosts_.hosts()[i], hostWaitMs, batchTaken, received);
  }
  const double now = NodeClockSeconds();
  rules_.Tick(now);
  if (now - peers_->lastSweep >= kHandshakeSweepSeconds) {
    peers_->lastSweep = now;
    for (const auto& gate : gates_) gate->Sweep(now);
  }
  Flush();
  if (cluster_ && now >= nextHeartbeat_) Heartbeat(now);
  if (received > 0) turnaround_.Add(NodeClockSeconds() - batchTaken, received);
  if (options_.statsSeconds > 0 && now - lastStats_ >= options_.statsSeconds) LogStats(now);
}

void RoomNode::Service(ENetHost* host, uint32_t waitMs, double& batchTaken, uint64_t& received) {
  ENetEvent event;
  // Bounded, so a flood cannot starve the sending half of the loop.
  for (int handled = 0; handled < 4096; ++handled) {
    const int got = handled == 0 ? enet_host_service(host, &event, waitMs) : enet_host_check_events(host, &event);
    if (got <= 0) break;
    const double now = NodeClockSeconds();
    if (batchTaken == 0) batchTaken = now;
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT: {
        const PeerId id = nextPeerId_++;
        event.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
        enet_peer_timeout(event.peer, 0, options_.peerTimeoutMs, options_.peerTimeoutMs);
        // No throttling of unreliable packets, either way (ENet tells the client): ENet drops
        // a share of them while round trips rise, which for motion of a few kilobytes a second
        // only makes play jerkier on a busy link or server.
        enet_peer_throttle_configure(event.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
        peers_->byId[id] = event.peer;
        rules_.Connected(id, AddressText(event.peer->address), now);
        break;
      }
      case ENET_EVENT_TYPE_RECEIVE: {
        const PeerId id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(event.peer->data));
        ++received;
        if (id != 0)
          rules_.Received(id, event.channelID,
                          std::string_view(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength), now);
        enet_packet_destroy(event.packet);
        break;
      }
      case ENET_EVENT_TYPE_DISCONNECT: {
        const PeerId id = static_cast<PeerId>(reinterpret_cast<uintptr_t>(event.peer->data));
        event.peer->data = nullptr;
        if (id != 0) {
          peers_->byId.erase(id);
          rules_.Disconnected(id, event.data == kClientLeaving ? "client disconnected" : "connection lost");
        }
        break;
      }
      case ENET_EVENT_TYPE_NONE: break;
    }
  }
}

void RoomNode::Flush() {
  for (Outgoing& out : rules_.TakeOutgoing()) {
    const bool reliable = out.channel == net::kReliableChannel;
    ENetPacket* packet = enet_packet_create(out.bytes->data(), out.bytes->size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    for (PeerId to : out.to) {
      const auto found = peers_->byId.find(to);
      if (found != peers_->byId.end()) enet_peer_send(found->second, out.channel, packet);
    }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
  }
  const double now = NodeClockSeconds();
  for (const PeerDrop& drop : rules_.TakeDrops()) {
    const auto found = peers_->byId.find(drop.peer);
    if (found == peers_->byId.end()) continue;
    ENetPeer* peer = found->second;
    peer->data = nullptr;  // what it still sends is ignored
    // A refusal the client should read goes out first; any other drop cuts the queue.
    const bool explained = drop.reason == net::Reason::ProtocolMismatch || drop.reason == net::Reason::ShuttingDown;
    if (explained) enet_peer_disconnect_later(peer, static_cast<uint32_t>(drop.reason));
    else enet_peer_disconnect(peer, static_cast<uint32_t>(drop.reason));
    peers_->leaving.push_back({peer, peer->connectID, now + kGoodbyeSeconds});
    peers_->byId.erase(found);
  }
  std::erase_if(peers_->leaving, [&](const Peers::Leaving& l) {
    if (l.peer->connectID != l.connectId || l.peer->state == ENET_PEER_STATE_DISCONNECTED) return true;  // gone
    if (now < l.deadline) return false;
    enet_peer_reset(l.peer);
    return true;
  });
  // No flush here: the next service call sends first thing, and every flush walks all peers.
}

void RoomNode::ShutDown() {
  if (peers_->byId.empty()) return;
  rules_.ShutDown();
  Flush();
  for (ENetHost* host : hosts_.hosts()) enet_host_flush(host);
  // Give the farewell packets a moment to leave; peers that do not answer are reset.
  const double until = NodeClockSeconds() + 0.2;
  ENetEvent event;
  while (NodeClockSeconds() < until)
    for (ENetHost* host : hosts_.hosts())
      while (enet_host_service(host, &event, hosts_.hosts().size() == 1 ? 10 : 1) > 0)
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
}

void RoomNode::Heartbeat(double now) {
  cluster_->Heartbeat(rules_.peerCount(), rules_.roomCount());
  nextHeartbeat_ = now + cluster_->heartbeatSeconds();
}

void RoomNode::LogStats(double now) {
  const double seconds = now - lastStats_;
  const ServiceCounters& c = rules_.counters();
  std::ostringstream line;
  line.precision(0);
  line << std::fixed << "stats: " << rules_.roomCount() << " rooms, " << rules_.peerCount() << " peers, in "
       << (c.packetsIn - statsBase_.packetsIn) / seconds << " msg/s " << (c.bytesIn - statsBase_.bytesIn) / seconds
       << " B/s, out " << (c.packetsOut - statsBase_.packetsOut) / seconds << " msg/s "
       << (c.bytesOut - statsBase_.bytesOut) / seconds << " B/s, refused " << c.refusals - statsBase_.refusals
       << ", dropped " << c.drops - statsBase_.drops << ", held p50 " << turnaround_.Percentile(0.5) * 1e6
       << " us p99 " << turnaround_.Percentile(0.99) * 1e6 << " us";
  const HandshakeCounters h = handshakeCounters();
  if (h.evicted + h.expired + h.refused > handshakeBase_.evicted + handshakeBase_.expired + handshakeBase_.refused)
    line << ", handshakes unfinished: " << h.expired - handshakeBase_.expired << " timed out, "
         << h.evicted - handshakeBase_.evicted << " made way, " << h.refused - handshakeBase_.refused << " refused";
  handshakeBase_ = h;
  if (cluster_) {
    line << ", directory " << (cluster_->online() ? "online" : "OFFLINE") << " "
         << (cluster_->roundTrips() - redisBase_) / seconds << " Redis calls/s";
    redisBase_ = cluster_->roundTrips();
  }
  log_(line.str());
  turnaround_.Reset();
  statsBase_ = c;
  lastStats_ = now;
}

}  // namespace flipstick::server
