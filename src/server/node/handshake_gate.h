#pragma once
// Bounds the connections of one ENet host that are still in ENet's handshake. A connect
// request takes a peer slot at once, before the client has shown it can answer (ENet has no
// cookie), so a flood of connects from many forged addresses could otherwise hold every free
// slot. The gate sees each request before ENet does (the host's intercept hook) and keeps:
//   - at most `limit` handshakes in progress, and at most a few from one address and port;
//   - room for newcomers: when the limit is reached, or no slot is free, a random handshake in
//     progress gives way to the new one, so under a flood an honest joiner still gets its turn
//     (its handshake lives about limit / flood rate seconds, many round trips at a usual rate);
//   - a deadline: a handshake not finished within `timeoutSeconds` is reset.
// Established connections are never touched.
#include <cstddef>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

struct _ENetHost;
struct _ENetEvent;

namespace flipstick::server {

struct HandshakeCounters {
  uint64_t admitted = 0;  // connect requests handed on to ENet
  uint64_t refused = 0;   // requests over the per-source share, ignored
  uint64_t evicted = 0;   // handshakes reset to make room for a newer one
  uint64_t expired = 0;   // handshakes reset at their deadline
};

class HandshakeGate {
 public:
  static constexpr size_t kPerSource = 16;  // one address and port connecting over and over

  // Installs itself as `host`'s intercept hook. The host must be serviced on one thread, with
  // this gate alive around every service call (see Servicing).
  HandshakeGate(_ENetHost* host, size_t limit, double timeoutSeconds);
  HandshakeGate(const HandshakeGate&) = delete;
  HandshakeGate& operator=(const HandshakeGate&) = delete;

  // Resets the handshakes past their deadline and forgets the finished ones; `now` in seconds
  // on the node's clock (NodeClockSeconds). Cheap: it walks the handshakes in progress only.
  void Sweep(double now);

  // Marks this gate as the one that answers for its host while ENet services it on this thread.
  class Servicing {
   public:
    explicit Servicing(HandshakeGate& gate);
    ~Servicing();
  };

  size_t inProgress() const { return pending_.size(); }
  const HandshakeCounters& counters() const { return counters_; }

 private:
  struct Pending {
    size_t slot;         // the peer slot ENet gives it
    uint64_t source;     // address and port
    uint32_t connectId;  // the client's, unique per connection attempt
    double since;
  };
  static int Intercept(_ENetHost* host, _ENetEvent* event);
  // Whether the datagram ENet is about to read should reach it.
  bool Admit(const uint8_t* data, size_t length, uint64_t source);
  bool StillHalfOpen(const Pending& pending) const;
  void Forget(size_t index);
  void Reset(size_t index);

  _ENetHost* host_;
  size_t limit_;
  double timeoutSeconds_;
  std::vector<Pending> pending_;
  std::unordered_map<uint64_t, int> perSource_;
  std::minstd_rand random_{0x5eed};
  HandshakeCounters counters_;
};

}  // namespace flipstick::server
