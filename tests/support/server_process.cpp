/*
 * Starts the server as a child with its stderr on a pipe and learns the bound port from its log.
 * The constructor returns once the listening line has been read; on a timeout or an early exit it
 * calls Stop, which leaves running() false. Later log() calls drain the same pipe into log_.
 */
#include "support/server_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <regex>

namespace flipstick::testing {

ServerProcess::ServerProcess(uint16_t port, const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  // A cross build runs the server through the emulator, as it does the game.
  std::vector<std::string> argv;
  if (const std::string emulator = FLIPSTICK_EMULATOR; !emulator.empty()) argv.push_back(emulator);
  argv.insert(argv.end(), {FLIPSTICK_SERVER_BINARY, "--listen", "127.0.0.1:" + std::to_string(port)});
  argv.insert(argv.end(), args.begin(), args.end());
  if (std::find(args.begin(), args.end(), "--stats-interval") == args.end()) {
    argv.push_back("--stats-interval");  // quiet unless the test wants the stats
    argv.push_back("0");
  }
  pid_ = fork();
  if (pid_ == 0) {
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> raw;
    // These pointers lead into argv's own strings, so argv must not change before execv.
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  // While the parent held a write end too, the pipe could not reach end of file.
  close(pipeFds[1]);
  fromServer_ = pipeFds[0];
  // log() reads until nothing is left; a blocking pipe would hang it while the server is running
  // but silent.
  fcntl(fromServer_, F_SETFL, O_NONBLOCK);
  // Its first line names the port it bound.
  static const std::regex kListening(R"(listening on [0-9.]+:([0-9]+))");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::smatch m;
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fromServer_, POLLIN, 0};
    poll(&p, 1, 100);
    log();
    if (std::regex_search(log_, m, kListening)) {
      port_ = static_cast<uint16_t>(std::stoi(m[1]));
      return;
    }
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) break;  // it failed to start
  }
  Stop(SIGKILL);
}

ServerProcess::~ServerProcess() { Stop(SIGKILL); }

const std::string& ServerProcess::log() {
  char buffer[4096];
  ssize_t n;
  while (fromServer_ >= 0 && (n = read(fromServer_, buffer, sizeof buffer)) > 0) log_.append(buffer, static_cast<size_t>(n));
  return log_;
}

int ServerProcess::Stop(int signal) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
  // Drained after the exit and before the close, so the server's last lines are kept.
  log();
  if (fromServer_ >= 0) close(fromServer_);
  fromServer_ = -1;
  // A normal exit gives its own status, while a death by SIGKILL gives 128 + 9 = 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace flipstick::testing
