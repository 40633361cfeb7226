/*
 * Runs a throwaway redis-server as a child process. The constructor makes a scratch folder, then
 * tries free ports until a server answers PING. Start, Kill and Restart share pid_, which Kill
 * sets back to -1, and running() reads it. The destructor kills the server before it removes the
 * folder the server works in.
 */
#include "support/redis_process.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace flipstick::testing {

// Binding to port 0 lets the system choose, and getsockname reads the choice back. The result is 0
// if either call fails.
uint16_t FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

RedisProcess::RedisProcess() {
  std::string pattern = (std::filesystem::temp_directory_path() / "flipstick-redis-XXXXXX").string();
  // mkdtemp fills in the pattern in place. On failure dir_ stays empty, no server is started and
  // the destructor has no folder to remove.
  if (!mkdtemp(pattern.data())) return;
  dir_ = pattern;
  // Another program may take the port between the check and the bind: try a few.
  for (int attempt = 0; attempt < 5 && !running(); ++attempt) {
    port_ = FreeLoopbackPort();
    Start();
  }
}

RedisProcess::~RedisProcess() {
  Kill();
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

bool RedisProcess::Start() {
  const std::string port = std::to_string(port_);
  pid_ = fork();
  if (pid_ == 0) {
    // Quiet, loopback only, nothing written to disk.
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    execlp("redis-server", "redis-server", "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "", "--appendonly",
           "no", "--dir", dir_.c_str(), "--loglevel", "warning", "--logfile", "", "--daemonize", "no",
           static_cast<char*>(nullptr));
    // Reached only if execlp fails. _exit skips the exit handlers and stream buffers that fork
    // copied from the test.
    _exit(127);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) break;  // it could not start (port taken?)
    const std::optional<server::RedisReply> pong = Command({"PING"});
    if (pong && pong->text == "PONG") return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Kill();
  return false;
}

void RedisProcess::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  // Waiting for the process to end leaves no zombie and lets Restart bind the same port.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool RedisProcess::Restart() {
  Kill();
  return Start();
}

std::optional<server::RedisReply> RedisProcess::Command(const std::vector<std::string>& arguments) {
  // A new link for each call means no connection state carries over, so commands also work after a
  // Restart.
  server::RedisLink link(server::RedisAddress{"127.0.0.1", port_, "", 0}, 1000);
  std::string error;
  if (!link.Connect(error)) return std::nullopt;
  return link.Command(arguments);
}

}  // namespace flipstick::testing
