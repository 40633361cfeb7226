#pragma once
// A private redis-server for a test: on a free loopback port, without persistence, in a
// scratch folder; stopped (and the folder removed) when the object goes.
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/directory/redis_link.h"

namespace flipstick::testing {

class RedisProcess {
 public:
  RedisProcess();  // starts it; running() says whether that worked
  ~RedisProcess();
  RedisProcess(const RedisProcess&) = delete;
  RedisProcess& operator=(const RedisProcess&) = delete;

  bool running() const { return pid_ > 0; }
  uint16_t port() const { return port_; }
  std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  void Kill();      // SIGKILL: what it held is gone
  bool Restart();   // a fresh, empty Redis on the same port
  // One command on a connection of the test's own; nothing when Redis does not answer.
  std::optional<server::RedisReply> Command(const std::vector<std::string>& arguments);

 private:
  bool Start();

  std::string dir_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
};

// A TCP port nothing listens on right now (bound to 127.0.0.1:0 and let go).
uint16_t FreeLoopbackPort();

}  // namespace flipstick::testing
