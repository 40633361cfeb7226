// An online match of six players, each its own headless game process, on one room service on a
// free loopback port: what a frame costs each game (logic, physics, remote smoothing and the
// room client together) and what each client sends and receives.
//
//   bench_online_match [--seconds S] [--players N] [--scene NAME]
//
// Flipping by default (a 90 s match on the master's clock, so nobody's play ends it early). The
// games are paced at 60 frames a second of wall-clock time, as on a phone, since the room client
// writes motion records on the wall clock. Each player throws every three seconds, staggered.
// Once every game is playing, S seconds (default 20) are measured:
//   - CPU per frame: each game process's user + system time over the window, per frame (the
//     automation driver's own reading of the step requests is in it, a small share);
//   - bytes per second per client: the service's stats lines over the window (room packets as
//     the service counts them, without UDP and ENet headers), divided by the players.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process_cpu.h"
#include "scratch_dir.h"
#include "support/automation_client.h"
#include "support/server_process.h"

namespace {

using flipstick::testing::AutomationClient;
using flipstick::testing::ServerProcess;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kFramesPerSecond = 60;
constexpr int kSwipeFrames = 8;
constexpr int kFramesBetweenThrows = 180;

struct Player {
  ScratchDir data{"flipstick-bench-online"};
  std::unique_ptr<AutomationClient> game;
  Json Send(const Json& request) { return game->Send(request); }
  void Set(const std::string& key, const char* type, const Json& value) {
    Send({{"op", "set_pref"}, {"key", key}, {"type", type}, {"value", value}});
  }
  std::string State() {
    return Send({{"op", "get"}, {"path", "GameManager"}, {"component", "MatchManager"}, {"field", "state"}}).value("value", "");
  }
};

struct Traffic {
  double in = 0, out = 0;  // bytes per second the service received and sent
  int lines = 0;
};

// The stats lines the service logged after `from` (a log offset).
Traffic StatsSince(const std::string& log, size_t from) {
  static const std::regex line(R"(stats: .* in [0-9]+ msg/s ([0-9]+) B/s, out [0-9]+ msg/s ([0-9]+) B/s)");
  Traffic t;
  const std::string tail = log.substr(std::min(from, log.size()));
  for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it) {
    t.in += std::stod((*it)[1]);
    t.out += std::stod((*it)[2]);
    ++t.lines;
  }
  if (t.lines > 0) t.in /= t.lines, t.out /= t.lines;
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = 20, players = 6;
  std::string scene = "Gameplay2Multiplayer";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::max(1, std::atoi(argv[i + 1]));
    else if (flag == "--players") players = std::clamp(std::atoi(argv[i + 1]), 2, 6);
    else if (flag == "--scene") scene = argv[i + 1];
  }
  const int typeGame = scene.starts_with("Gameplay1") ? 0 : (scene.starts_with("Gameplay4") ? 2 : 1);

  ServerProcess server(0, {"--stats-interval", "1"});
  if (!server.running()) {
    std::fprintf(stderr, "the room service did not start:\n%s\n", server.log().c_str());
    return 1;
  }
  std::vector<std::unique_ptr<Player>> table;
  for (int i = 0; i < players; ++i) {
    auto& p = table.emplace_back(std::make_unique<Player>());
    p->game = std::make_unique<AutomationClient>(std::vector<std::string>{
        "--headless", "--data-dir", p->data.path().string(), "--seed", std::to_string(i + 1), "--server", server.address()});
    p->Set("NamePlayer", "string", "BENCH" + std::to_string(i + 1));
    p->Set("FirstTutorial", "string", "OK");
    p->Set("MainIDSkin", "int", i);
    p->Set("TypeGame", "int", typeGame);
    p->Set("SizeRoom", "int", players);
    p->Send({{"op", "load"}, {"scene", scene}});
  }

  auto next = Clock::now();
  auto frame = [&](const std::function<void(int)>& before) {
    for (int i = 0; i < players; ++i) {
      if (before) before(i);
      table[i]->Send({{"op", "step"}, {"frames", 1}});
    }
    next += std::chrono::microseconds(1000000 / kFramesPerSecond);
    std::this_thread::sleep_until(next);
  };
  // Search and countdown, at most 30 s.
  bool allPlaying = false;
  for (int f = 0; f < 30 * kFramesPerSecond && !allPlaying; ++f) {
    frame({});
    if (f % 30 == 0)
      allPlaying = std::all_of(table.begin(), table.end(), [](auto& p) { return p->State() == "Playing"; });
  }
  if (!allPlaying) {
    std::fprintf(stderr, "the match did not start in 30 s\n");
    return 1;
  }

  const size_t logFrom = server.log().size();
  std::vector<double> cpuBefore;
  for (auto& p : table) cpuBefore.push_back(ProcessCpuSeconds(p->game->pid()));
  const int frames = seconds * kFramesPerSecond;
  const auto start = Clock::now();
  int throws = 0;
  for (int f = 0; f < frames; ++f) {
    frame([&](int i) {
      // Each player swipes up and forward every three seconds, the players a half second apart.
      const int k = (f + i * 30) % kFramesBetweenThrows;
      if (k >= kSwipeFrames) return;
      const double t = static_cast<double>(k) / (kSwipeFrames - 1);
      const char* phase = k == 0 ? "down" : (k == kSwipeFrames - 1 ? "up" : "move");
      table[i]->Send({{"op", "pointer"}, {"phase", phase}, {"x", 540}, {"y", 300 + 1600 * t}});
      throws += k == 0;
    });
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::vector<double> perFrameMs;
  for (int i = 0; i < players; ++i)
    perFrameMs.push_back((ProcessCpuSeconds(table[i]->game->pid()) - cpuBefore[i]) / frames * 1e3);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the window's last stats line
  const Traffic traffic = StatsSince(server.log(), logFrom);

  std::sort(perFrameMs.begin(), perFrameMs.end());
  double mean = 0;
  for (double v : perFrameMs) mean += v / players;
  std::printf("online match, %s, %d players, %d frames each at %d Hz (%.1f s of wall clock), %d throws\n", scene.c_str(),
              players, frames, kFramesPerSecond, wall, throws);
  std::printf("CPU per frame per game: mean %.3f ms, lowest %.3f ms, highest %.3f ms (%.1f%% of a 60 Hz frame)\n", mean,
              perFrameMs.front(), perFrameMs.back(), mean / (1000.0 / kFramesPerSecond) * 100.0);
  std::printf("per client: sends %.0f B/s, receives %.0f B/s (service in %.0f B/s, out %.0f B/s, over %d stats lines)\n",
              traffic.in / players, traffic.out / players, traffic.in, traffic.out, traffic.lines);
  for (auto& p : table) p->game->Quit();
  return 0;
}
