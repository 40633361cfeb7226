/*
 * Runs the game as a child process with its stdin and stdout on two pipes, sending one line and
 * reading one line back. Replies are matched to requests only by order, so each request must be
 * answered by exactly one line. Quit and Kill both end in Wait, which reaps the child and resets
 * pid_ to -1, so the destructor kills only a child not yet reaped.
 */
#include "support/automation_client.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "support/game_command.h"

namespace flipstick::testing {

void ExecGame(const std::vector<std::string>& args) {
  std::vector<std::string> all = GameCommand();
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  // execv needs a null-terminated array; its pointers borrow from `all`, which must stay alive
  // until the call.
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

AutomationClient::AutomationClient(const std::vector<std::string>& args) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    // A spare copy of in[1] left in the child would keep its stdin from reaching end of file after
    // Quit closes toChild_.
    close(in[0]); close(in[1]); close(out[0]); close(out[1]);
    std::vector<std::string> all{"--automation"};
    all.insert(all.end(), args.begin(), args.end());
    ExecGame(all);
  }
  close(in[0]);
  close(out[1]);
  toChild_ = in[1];
  fromChild_ = out[0];
  // Writing to a dead child then fails with an error SendLine can report, instead of killing the
  // test process.
  signal(SIGPIPE, SIG_IGN);
}

AutomationClient::~AutomationClient() {
  if (pid_ > 0) Kill();
  if (toChild_ >= 0) close(toChild_);
  if (fromChild_ >= 0) close(fromChild_);
}

AutomationClient::Json AutomationClient::SendLine(const std::string& line) {
  const std::string data = line + "\n";
  size_t sent = 0;
  while (sent < data.size()) {
    const ssize_t n = write(toChild_, data.data() + sent, data.size() - sent);
    if (n <= 0) return {{"ok", false}, {"error", "the game closed its input"}};
    sent += static_cast<size_t>(n);
  }
  for (;;) {
    if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
      std::string reply = buffer_.substr(0, nl);
      // Bytes past the newline stay in buffer_ for the next call.
      buffer_.erase(0, nl + 1);
      Json j = Json::parse(reply, nullptr, false);
      if (j.is_discarded()) return {{"ok", false}, {"error", "not JSON on stdout: " + reply}};
      return j;
    }
    char chunk[65536];
    const ssize_t n = read(fromChild_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return {{"ok", false}, {"error", "the game closed its output"}};
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

AutomationClient::Json AutomationClient::Send(const Json& request) { return SendLine(request.dump()); }

int AutomationClient::Wait() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
  pid_ = -1;
  return status;
}

int AutomationClient::Quit() {
  Send({{"op", "quit"}});
  close(toChild_);
  toChild_ = -1;
  const int status = Wait();
  // Death by signal follows the shell convention: SIGKILL, 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void AutomationClient::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  Wait();
}

}  // namespace flipstick::testing
