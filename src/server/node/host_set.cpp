#include "server/node/host_set.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <enet/enet.h>

namespace flipstick::server {

namespace {

// ENet asks for 256 KiB socket buffers: at a node's rate (over 100 000 datagrams a second) that
// is a few milliseconds of traffic, and a loop held up longer (a busy machine) loses datagrams
// in the kernel. The kernel caps these at net.core.rmem_max / wmem_max.
constexpr int kSocketBufferBytes = 4 << 20;

void WidenBuffers(ENetHost* host) {
  enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, kSocketBufferBytes);
  enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, kSocketBufferBytes);
}

}  // namespace

HostSet HostSet::Open(const std::string& host, uint16_t port, size_t maxPeers, size_t channels, std::string& error) {
  HostSet set;
  ENetAddress address{};
  if (enet_address_set_host_ip(&address, host.c_str()) != 0) {
    error = "not an IP address: " + host;
    return set;
  }
  address.port = port;
  const size_t count = (maxPeers + kPeersPerHost - 1) / kPeersPerHost;
  const size_t perHost = (maxPeers + count - 1) / count;
  if (count == 1) {
    // One host binds as ENet does, without sharing the port: a second node started on the
    // same port fails instead of splitting the traffic (the game relies on that to find a
    // service already hosted on this machine).
    if (ENetHost* made = enet_host_create(&address, perHost, channels, 0, 0)) set.hosts_.push_back(made);
  } else {
    for (size_t i = 0; i < count; ++i) {
      ENetHost* made = enet_host_create(nullptr, perHost, channels, 0, 0);  // not bound yet
      if (!made) break;
      set.hosts_.push_back(made);
      const int on = 1;
      sockaddr_in bind{};
      bind.sin_family = AF_INET;
      bind.sin_addr.s_addr = address.host;  // ENet keeps it in network order
      bind.sin_port = htons(address.port);
      if (setsockopt(made->socket, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0 ||
          ::bind(made->socket, reinterpret_cast<const sockaddr*>(&bind), sizeof bind) != 0) {
        enet_host_destroy(made);
        set.hosts_.pop_back();
        break;
      }
      if (address.port == 0) {  // the others take the port the first one got
        ENetAddress bound{};
        enet_socket_get_address(made->socket, &bound);
        address.port = bound.port;
      }
    }
    if (set.hosts_.size() != count) {
      for (ENetHost* made : set.hosts_) enet_host_destroy(made);
      set.hosts_.clear();
    }
  }
  if (set.hosts_.empty()) {
    error = "cannot listen on " + host + ":" + std::to_string(port) + " (in use?)";
    return set;
  }
  for (ENetHost* made : set.hosts_) WidenBuffers(made);
  ENetAddress bound{};
  enet_socket_get_address(set.hosts_.front()->socket, &bound);
  set.port_ = bound.port;
  return set;
}

HostSet::~HostSet() {
  for (ENetHost* host : hosts_) enet_host_destroy(host);
}

uint32_t HostSet::Wait(uint32_t waitMs) const {
  if (hosts_.size() == 1) return waitMs;
  std::vector<pollfd> sockets;
  sockets.reserve(hosts_.size());
  for (ENetHost* host : hosts_) sockets.push_back({host->socket, POLLIN, 0});
  poll(sockets.data(), sockets.size(), static_cast<int>(waitMs));
  return 0;
}

}  // namespace flipstick::server
