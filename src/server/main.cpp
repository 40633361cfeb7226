// flipstick-server: one node of the room service (docs/protocol.md). Logs to stderr.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "server/node/room_node.h"

namespace {

// Set by the signal handler and handed to the node's Run, hence atomic.
std::atomic<bool> stopRequested{false};

// Only sets the flag, because little else may be done inside a signal handler.
void RequestStop(int) { stopRequested = true; }

void Log(const std::string& line) {
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  // UTC, as the Z says; the stamp takes 20 characters and a terminator, well within the buffer.
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
  std::fprintf(stderr, "%s flipstick-server: %s\n", stamp, line.c_str());
  std::fflush(stderr);
}

// "HOST:PORT" or ":PORT" (any address).
bool SplitAddress(const std::string& text, std::string& host, uint16_t& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = colon == 0 ? "0.0.0.0" : text.substr(0, colon);
  try {
    // std::stoul throws when there is no number or it is too large, and the catch turns that into
    // false. Port 0 is accepted here, as it asks for any free port.
    const unsigned long value = std::stoul(text.substr(colon + 1));
    if (value > 65535) return false;
    port = static_cast<uint16_t>(value);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  flipstick::server::NodeOptions options;
  std::string listen = "0.0.0.0:27650";
  // The option is in seconds while the node keeps milliseconds, so the default is converted here
  // for the help text and the result is converted back after parsing.
  double peerTimeout = options.peerTimeoutMs / 1000.0;

  CLI::App app{"flipstick-server: the Flipstick room service (one node)"};
  app.add_option("--listen", listen, "ADDR:PORT to listen on (port 0: any free port)")->capture_default_str();
  app.add_option("--name", options.name, "Node name, the prefix of the room names it gives")->capture_default_str();
  app.add_option("--max-peers", options.maxPeers,
                 "Most peers at once; over 4095 (ENet's most per host) the node shares its port among several hosts")
      ->check(CLI::Range(1, 65520))->capture_default_str();
  app.add_option("--max-handshakes", options.maxHandshakes,
                 "Most connections in ENet's handshake at once; over it a random one makes way for a newcomer")
      ->check(CLI::Range(1, 4095))->capture_default_str();
  app.add_option("--peer-timeout", peerTimeout, "Seconds of silence before a peer is dropped")
      ->check(CLI::Range(1.0, 120.0))->capture_default_str();
  app.add_option("--stats-interval", options.statsSeconds, "Seconds between stats lines (0: none)")
      ->check(CLI::Range(0.0, 3600.0))->capture_default_str();
  app.add_option("--packets-per-second", options.limits.packetsPerSecond, "Per-peer packet limit")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--bytes-per-second", options.limits.bytesPerSecond, "Per-peer byte limit")
      ->check(CLI::Range(1024, 100000000))->capture_default_str();
  app.add_option("--cache-entries", options.limits.cacheEntriesPerRoom, "Buffered entries per room")
      ->check(CLI::Range(1, 1000000))->capture_default_str();
  app.add_option("--redis", options.redis,
                 "Join a cluster: redis://[:PASSWORD@]HOST[:PORT][/DB] of the shared room directory (docs/scaling.md)");
  app.add_option("--advertise", options.publicAddress,
                 "HOST:PORT the other nodes send clients to (default: the listen address; 127.0.0.1 for 0.0.0.0)");
  app.add_option("--node-expiry", options.nodeExpirySeconds,
                 "Seconds after which a silent node leaves the directory (heartbeat every third of it)")
      ->check(CLI::Range(1.0, 60.0))->capture_default_str();
  // Returns from main on a bad option and also after --help, so nothing below runs then. The bound
  // variables hold the user's values only from here on.
  CLI11_PARSE(app, argc, argv);

  // A bad listen address exits with 2, a node that cannot open with 1, so a calling script can
  // tell them apart.
  if (!SplitAddress(listen, options.host, options.port)) {
    Log("--listen wants ADDR:PORT, got " + listen);
    return 2;
  }
  // 2.5 seconds becomes 2500; the option's upper bound of 120 gives 120000, far inside 32 bits.
  options.peerTimeoutMs = static_cast<uint32_t>(peerTimeout * 1000.0);

  std::string error;
  // The options must be complete by now, including host, port and peer timeout set above. A null
  // node means failure, with the reason in `error`.
  auto node = flipstick::server::RoomNode::Open(options, Log, error);
  if (!node) {
    Log(error);
    return 1;
  }
  // Installed before Run, so a signal that arrives between here and the loop is remembered in the
  // flag. During Open a signal still has its default effect and ends the process.
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  // Asks the node for its port, since with port 0 the one in the options is not the one in use.
  Log("listening on " + options.host + ":" + std::to_string(node->port()));
  // Holds the main thread until the node stops; the node itself is destroyed when main returns,
  // after the last log line.
  node->Run(stopRequested);
  Log("stopped");
  return 0;
}
