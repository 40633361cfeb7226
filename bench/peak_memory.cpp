// Peak resident memory of the game rendering offscreen, measured from outside as a phone's
// memory limit sees it: the game binary in automation mode, per scene, quality level and
// screen width, started in the scene (--scene) or reached from the splash through the menu the
// way a player does. Each case prints the process's high-water mark (VmHWM: load-time peaks
// count) and, at its end, how the resident set splits into anonymous memory (heap, the
// software GPU's textures and render targets) and file-backed pages (libraries such as the
// shader compiler).
//
//   bench_peak_memory [--level N] [--width W] [--frames F] [--scene NAME] [--route scene|menu]
//
// Defaults: every level, 1080 and 540 wide (1080x2340, 540x1170), 300 frames after the scene
// is reached, every scene by both routes (the menu reaches racing, flipping and destroy).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "scratch_dir.h"
#include "support/automation_client.h"

namespace {

using flipstick::testing::AutomationClient;
using Json = nlohmann::json;

constexpr int kLevels = 6;

struct Case {
  std::string scene;
  bool throughMenu = false;
  int menuMode = 0;  // the menu's "TypeGame" that leads to the scene
};

struct Memory {
  double peak = 0, anonymous = 0, file = 0;  // MiB
};

// The fields of /proc/PID/status, in kB.
std::optional<Memory> ReadMemory(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  Memory m;
  std::string line;
  auto field = [&](const char* name, double& into) {
    if (line.rfind(name, 0) == 0) into += std::strtod(line.c_str() + std::char_traits<char>::length(name), nullptr) / 1024.0;
  };
  while (std::getline(status, line)) {
    field("VmHWM:", m.peak);
    field("RssAnon:", m.anonymous);
    field("RssFile:", m.file);
    field("RssShmem:", m.file);
  }
  return m;
}

// Steps until the game is in `scene`, for at most `maxFrames`; returns the scene it is in.
std::string StepUntil(AutomationClient& game, const std::string& scene, int maxFrames = 600) {
  std::string now;
  for (int f = 0; f < maxFrames; f += 10) {
    now = game.Send({{"op", "step"}, {"frames", 10}}).value("scene", "");
    if (now == scene) break;
  }
  return now;
}

// The error, or empty when the case ran; `out` holds its figures.
std::string Run(const Case& c, int level, int width, int frames, Memory& out) {
  ScratchDir data{"flipstick-bench-memory"};
  const int height = width * 2340 / 1080;
  std::vector<std::string> args{"--offscreen", "--screen", std::to_string(width) + "x" + std::to_string(height),
                                "--data-dir", data.path().string(), "--seed", "1"};
  if (!c.throughMenu) args.insert(args.end(), {"--scene", c.scene});
  AutomationClient game(args);
  auto setPref = [&](const char* key, const Json& value) {
    game.Send({{"op", "set_pref"}, {"key", key}, {"type", value.is_string() ? "string" : "int"}, {"value", value}});
  };
  // A returning player who has seen the first-run panels and hints, at this quality level.
  setPref("FirstQualityGraphic", "OK");
  setPref("QualityGraphic", level);
  setPref("FirstPlayername", "OK");
  setPref("FirstTutorial", "OK");
  setPref("OfflineMode", "EndlessMode");
  if (c.throughMenu) {
    setPref("TypeGame", c.menuMode);
    if (StepUntil(game, "Menu") != "Menu") return "the splash did not lead to the menu";
    game.Send({{"op", "step"}, {"frames", 30}});
    if (game.Send({{"op", "click"}, {"path", "Canvas/ButtonStart"}})["ok"] != true) return "no start button";
    game.Send({{"op", "step"}, {"frames", 1}});
    if (game.Send({{"op", "click"}, {"path", "Canvas/PanelModeGame/Card/Endless"}})["ok"] != true) return "no endless button";
    if (StepUntil(game, c.scene) != c.scene) return "the menu did not lead to " + c.scene;
  }
  game.Send({{"op", "step"}, {"frames", frames}});
  const std::optional<Memory> m = ReadMemory(game.pid());
  if (game.Quit() != 0) return "the game did not quit cleanly";
  if (!m) return "no memory figures";
  out = *m;
  return {};
}

int Usage() {
  std::fprintf(stderr, "usage: bench_peak_memory [--level N] [--width W] [--frames F] [--scene NAME] [--route scene|menu]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<int> onlyLevel, onlyWidth;
  std::optional<std::string> onlyScene, onlyRoute;
  int frames = 300;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return Usage();
    const std::string v = argv[++i];
    if (a == "--level") onlyLevel = std::atoi(v.c_str());
    else if (a == "--width") onlyWidth = std::atoi(v.c_str());
    else if (a == "--frames") frames = std::max(1, std::atoi(v.c_str()));
    else if (a == "--scene") onlyScene = v;
    else if (a == "--route" && (v == "scene" || v == "menu")) onlyRoute = v;
    else return Usage();
  }
  const std::vector<Case> cases{
      {"Menu"},
      {"Gameplay1"},
      {"Gameplay2"},
      {"Gameplay3"},
      {"Gameplay4"},
      {"Gameplay1", true, 0},
      {"Gameplay2", true, 1},
      {"Gameplay4", true, 2},
  };
  std::printf("%-10s %-6s %5s %6s %9s %9s %9s\n", "scene", "route", "level", "width", "peak_MiB", "anon_MiB", "file_MiB");
  int failures = 0;
  for (int width : {1080, 540}) {
    if (onlyWidth && *onlyWidth != width) continue;
    for (int level = 0; level < kLevels; ++level) {
      if (onlyLevel && *onlyLevel != level) continue;
      for (const Case& c : cases) {
        if (onlyScene && *onlyScene != c.scene) continue;
        const char* route = c.throughMenu ? "menu" : "scene";
        if (onlyRoute && *onlyRoute != route) continue;
        Memory m;
        const std::string error = Run(c, level, width, frames, m);
        if (!error.empty()) {
          std::printf("%-10s %-6s %5d %6d  error: %s\n", c.scene.c_str(), route, level, width, error.c_str());
          ++failures;
        } else {
          std::printf("%-10s %-6s %5d %6d %9.1f %9.1f %9.1f\n", c.scene.c_str(), route, level, width, m.peak, m.anonymous, m.file);
        }
        std::fflush(stdout);
      }
    }
  }
  return failures ? 1 : 0;
}
