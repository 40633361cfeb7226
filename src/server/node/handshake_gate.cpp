#include "server/node/handshake_gate.h"

#include <cstddef>
#include <cstring>

#include <enet/enet.h>

#include "server/node/room_node.h"

namespace flipstick::server {

namespace {

thread_local HandshakeGate* servicing = nullptr;

bool IsHalfOpen(const ENetPeer& peer) {
  return peer.state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT || peer.state == ENET_PEER_STATE_CONNECTION_PENDING ||
         peer.state == ENET_PEER_STATE_CONNECTION_SUCCEEDED || peer.state == ENET_PEER_STATE_CONNECTING;
}

uint64_t SourceOf(const ENetAddress& address) { return uint64_t{address.host} << 16 | address.port; }

uint16_t ReadBigEndian16(const uint8_t* at) {
  uint16_t value;
  std::memcpy(&value, at, sizeof value);
  return ENET_NET_TO_HOST_16(value);
}

}  // namespace

HandshakeGate::HandshakeGate(ENetHost* host, size_t limit, double timeoutSeconds)
    : host_(host), limit_(limit == 0 ? 1 : limit), timeoutSeconds_(timeoutSeconds) {
  host_->intercept = &HandshakeGate::Intercept;
}

HandshakeGate::Servicing::Servicing(HandshakeGate& gate) { servicing = &gate; }
HandshakeGate::Servicing::~Servicing() { servicing = nullptr; }

int HandshakeGate::Intercept(ENetHost* host, ENetEvent*) {
  HandshakeGate* gate = servicing;
  if (!gate || gate->host_ != host) return 0;
  return gate->Admit(host->receivedData, host->receivedDataLength, SourceOf(host->receivedAddress)) ? 0 : 1;
}

// Only a connect request (the first command of a datagram addressed to no peer) is looked at;
// everything else, malformed datagrams included, is ENet's to judge.
bool HandshakeGate::Admit(const uint8_t* data, size_t length, uint64_t source) {
  if (length < 2) return true;
  const uint16_t word = ReadBigEndian16(data);
  const uint16_t flags = word & ENET_PROTOCOL_HEADER_FLAG_MASK;
  if ((word & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK)) != ENET_PROTOCOL_MAXIMUM_PEER_ID)
    return true;
  if (flags & ENET_PROTOCOL_HEADER_FLAG_COMPRESSED) return true;  // this host has no compressor: ENet drops it
  const size_t header = (flags & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? 4 : 2) + (host_->checksum ? 4 : 0);
  if (length < header + sizeof(ENetProtocolConnect)) return true;
  if ((data[header] & ENET_PROTOCOL_COMMAND_MASK) != ENET_PROTOCOL_COMMAND_CONNECT) return true;
  // Kept as it came (ENet stores and echoes it without turning its bytes).
  uint32_t connectId = 0;
  std::memcpy(&connectId, data + header + offsetof(ENetProtocolConnect, connectID), sizeof connectId);

  const auto share = perSource_.find(source);
  if (share != perSource_.end() && share->second >= static_cast<int>(kPerSource)) {
    ++counters_.refused;
    return false;
  }
  // The slot ENet will give it: the first free one, as ENet looks (a repeat of a request in
  // progress is ENet's own duplicate and takes none).
  size_t slot = host_->peerCount;
  const ENetAddress& from = host_->receivedAddress;
  for (size_t i = 0; i < host_->peerCount; ++i) {
    const ENetPeer& peer = host_->peers[i];
    if (peer.state == ENET_PEER_STATE_DISCONNECTED) {
      if (slot == host_->peerCount) slot = i;
    } else if (peer.connectID == connectId && peer.address.host == from.host && peer.address.port == from.port &&
               peer.state != ENET_PEER_STATE_CONNECTING) {
      return true;
    }
  }
  // Full, or no slot left: a random handshake in progress gives way (finished ones are only
  // forgotten, and another is tried).
  while (!pending_.empty() && (pending_.size() >= limit_ || slot == host_->peerCount)) {
    const size_t victim = std::uniform_int_distribution<size_t>(0, pending_.size() - 1)(random_);
    if (!StillHalfOpen(pending_[victim])) {
      Forget(victim);
      continue;
    }
    const size_t freed = pending_[victim].slot;
    Reset(victim);
    ++counters_.evicted;
    if (freed < slot) slot = freed;
  }
  if (slot == host_->peerCount) return true;  // the node is full of finished connections: ENet refuses it
  ++counters_.admitted;
  pending_.push_back({slot, source, connectId, NodeClockSeconds()});
  ++perSource_[source];
  return true;
}

bool HandshakeGate::StillHalfOpen(const Pending& pending) const {
  const ENetPeer& peer = host_->peers[pending.slot];
  return IsHalfOpen(peer) && peer.connectID == pending.connectId && SourceOf(peer.address) == pending.source;
}

void HandshakeGate::Sweep(double now) {
  for (size_t i = pending_.size(); i-- > 0;) {
    if (!StillHalfOpen(pending_[i])) {
      Forget(i);
    } else if (now - pending_[i].since > timeoutSeconds_) {
      Reset(i);
      ++counters_.expired;
    }
  }
}

void HandshakeGate::Reset(size_t index) {
  enet_peer_reset(&host_->peers[pending_[index].slot]);
  Forget(index);
}

void HandshakeGate::Forget(size_t index) {
  const auto share = perSource_.find(pending_[index].source);
  if (share != perSource_.end() && --share->second <= 0) perSource_.erase(share);
  pending_[index] = pending_.back();
  pending_.pop_back();
}

}  // namespace flipstick::server
