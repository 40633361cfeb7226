#pragma once
// The command line of the flipstick binary (see --help and README.md).
#include <filesystem>
#include <optional>
#include <string>

#include "core/math.h"

namespace flipstick {

struct Options {
  std::filesystem::path dataDir;  // default: $XDG_DATA_HOME/flipstick or ~/.local/share/flipstick (Android: internal storage)
  std::optional<uint64_t> seed;
  std::optional<Vec2> screen;     // pixels; headless default 1080x2340
  std::string scene;              // first scene; default the first of the build list
  bool headless = false;
  bool offscreen = false;
  bool automation = false;
  std::optional<float> dt;        // fixed frame time
  std::optional<long long> frames;
  std::filesystem::path screenshot;
  bool checkContent = false;
  std::filesystem::path contentDir;  // default: the content folder next to the binary
  std::string server;                // "host:port" of the room service, instead of the configured regions
};

// Parses argv. Returns an exit code when the program should stop at once (--help, errors).
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

std::filesystem::path DefaultDataDir();
std::filesystem::path DefaultContentDir(const char* argv0);

}  // namespace flipstick
