#pragma once
// The ENet hosts of one node, all on one UDP port. An ENet host holds at most 4095 peers; a
// node of more takes several hosts whose sockets share the port (SO_REUSEPORT), and the kernel
// keeps each client on one of them (by a hash of its address). Clients see one address.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct _ENetHost;

namespace flipstick::server {

class HostSet {
 public:
  static constexpr size_t kPeersPerHost = 4095;  // ENet's peer id has 12 bits

  // Binds `host`:`port` (0: any free port) for `maxPeers` peers; empty with `error` set when it
  // cannot.
  static HostSet Open(const std::string& host, uint16_t port, size_t maxPeers, size_t channels, std::string& error);
  HostSet() = default;
  HostSet(HostSet&& other) noexcept : hosts_(std::move(other.hosts_)), port_(other.port_) { other.hosts_.clear(); }
  HostSet& operator=(HostSet&&) = delete;
  HostSet(const HostSet&) = delete;
  ~HostSet();

  bool empty() const { return hosts_.empty(); }
  uint16_t port() const { return port_; }
  const std::vector<_ENetHost*>& hosts() const { return hosts_; }
  // How long a host's own service call should wait for traffic: `waitMs` for a lone host;
  // with several, this call waits for any of them (poll) and each service call then takes
  // what is there without waiting.
  uint32_t Wait(uint32_t waitMs) const;

 private:
  std::vector<_ENetHost*> hosts_;
  uint16_t port_ = 0;
};

}  // namespace flipstick::server
