#pragma once
// Runs the real flipstick binary in automation mode and talks to it over its stdin/stdout.
#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace flipstick::testing {

// In a forked child: replaces the process with the game (GameCommand) run with `args`.
[[noreturn]] void ExecGame(const std::vector<std::string>& args);

class AutomationClient {
 public:
  using Json = nlohmann::json;
  // Starts the game (GameCommand) with `--automation` and `args` (add --headless or --offscreen).
  explicit AutomationClient(const std::vector<std::string>& args);
  ~AutomationClient();
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  // Sends one request and returns the reply; a closed pipe gives {"ok": false, "error": "..."}.
  Json Send(const Json& request);
  // Sends a raw line (for malformed-input tests).
  Json SendLine(const std::string& line);
  // Sends "quit" and waits; returns the exit status.
  int Quit();
  // SIGKILLs the process at once and reaps it.
  void Kill();
  pid_t pid() const { return pid_; }

 private:
  int Wait();
  pid_t pid_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string buffer_;
};

}  // namespace flipstick::testing
