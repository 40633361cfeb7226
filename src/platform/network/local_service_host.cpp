/*
 * Runs a room node on a background thread of the game process, from a successful bind until the
 * host object is destroyed.
 */
#include "platform/network/local_service_host.h"

#include "platform/log/log.h"
#include "server/node/room_node.h"

namespace flipstick::net {

std::unique_ptr<LocalServiceHost> LocalServiceHost::Start(uint16_t port, std::string& error) {
  server::NodeOptions options;
  options.host = "127.0.0.1";
  options.port = port;
  options.name = "local";
  options.maxPeers = 256;
  options.statsSeconds = 0;
  // Bound here, on the caller's thread, so a taken port is known before the thread starts.
  std::shared_ptr<server::RoomNode> node =
      server::RoomNode::Open(options, [](const std::string& line) { log::Info("room service: ", line); }, error);
  if (!node) return nullptr;
  std::unique_ptr<LocalServiceHost> host(new LocalServiceHost());
  host->port_ = node->port();
  // The lambda shares ownership of the node, but points into this object for the stop flag, so the
  // thread must end before the object does.
  host->thread_ = std::thread([node, stop = &host->stop_] { node->Run(*stop); });
  log::Info("room service: hosting on 127.0.0.1:", host->port_);
  return host;
}

LocalServiceHost::~LocalServiceHost() {
  // The flag goes up before the join, which waits for Run to return.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace flipstick::net
