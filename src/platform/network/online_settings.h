#pragma once
// Where the game finds the room service, and how long it waits for it: the "online" section
// of content/config.json (README.md, "Configuration"); --server overrides the list.
#include <cstdint>
#include <string>
#include <vector>

namespace flipstick::net {

struct OnlineSettings {
  // "host:port" regions; the client pings each and plays on the nearest. Empty: the loopback
  // default port, hosting the service in this process when nothing answers there.
  std::vector<std::string> servers;
  uint16_t port = 27650;           // the default port, loopback and self-hosted
  float connectTimeout = 3.0f;     // seconds to wait for the regions to answer
  float disconnectTimeout = 5.0f;  // seconds of silence before a connection counts as lost
};

}  // namespace flipstick::net
