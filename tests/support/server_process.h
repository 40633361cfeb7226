#pragma once
// Runs the real flipstick-server on a free loopback port for a test, and stops it.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace flipstick::testing {

class ServerProcess {
 public:
  // Starts FLIPSTICK_SERVER_BINARY listening on 127.0.0.1:`port` (0: a free one) with `args`
  // (no stats lines unless `args` asks for them),
  // and waits for its "listening on" line.
  explicit ServerProcess(uint16_t port = 0, const std::vector<std::string>& args = {});
  ~ServerProcess();
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  bool running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  uint16_t port() const { return port_; }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
  // Stops it with `signal` and reaps it; returns the exit status (or 128 + signal).
  int Stop(int signal);
  // Everything it logged so far (read without blocking).
  const std::string& log();

 private:
  pid_t pid_ = -1;
  int fromServer_ = -1;
  uint16_t port_ = 0;
  std::string log_;
};

}  // namespace flipstick::testing
