#pragma once
// The room service hosted inside the game, for play on one machine with nothing else
// started. It listens on loopback only, runs on its own thread (so it keeps serving the
// other players while this game is paused, loading or stepped slowly), and stops with the
// game.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace flipstick::net {

class LocalServiceHost {
 public:
  // Nullptr when the port cannot be bound (another game on this machine hosts it already).
  static std::unique_ptr<LocalServiceHost> Start(uint16_t port, std::string& error);
  ~LocalServiceHost();
  LocalServiceHost(const LocalServiceHost&) = delete;
  LocalServiceHost& operator=(const LocalServiceHost&) = delete;

  uint16_t port() const { return port_; }

 private:
  LocalServiceHost() = default;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  uint16_t port_ = 0;
};

}  // namespace flipstick::net
