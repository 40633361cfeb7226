#include "app/options.h"

#include <cstdlib>
#include <regex>

#include <CLI/CLI.hpp>

namespace flipstick {

std::filesystem::path DefaultDataDir() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "flipstick";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "flipstick";
  return std::filesystem::current_path() / "flipstick-data";
}

std::filesystem::path DefaultContentDir(const char* argv0) {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0);
  for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "content" / "build.json")) return dir / "content";
    if (dir == dir.root_path()) break;
  }
  return exe.parent_path() / "content";
}

std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  CLI::App app{"Flipstick: swipe to throw, flip it, stick the landing."};
  app.set_version_flag("--version", "0.1.0");
  std::string dataDir, screen, screenshot, contentDir;
  app.add_option("--data-dir", dataDir, "Folder of the player's profile (prefs.sqlite3)");
  app.add_option("--seed", options.seed, "Seed of the shared random source, for reproducible runs");
  app.add_option("--screen", screen, "Screen size in pixels, WxH (headless default 1080x2340)");
  app.add_option("--scene", options.scene, "Start in this scene instead of the splash");
  app.add_flag("--headless", options.headless, "No window and no GPU: logic, physics and layout only");
  app.add_flag("--offscreen", options.offscreen, "Render without a display");
  app.add_flag("--automation", options.automation, "Read JSON requests on stdin, reply on stdout (docs/automation.md)");
  app.add_option("--dt", options.dt, "Fixed frame time in seconds")->check(CLI::PositiveNumber);
  app.add_option("--frames", options.frames, "Run this many frames, then exit")->check(CLI::NonNegativeNumber);
  app.add_option("--screenshot", screenshot, "With --frames: write the last frame to this PNG file");
  app.add_flag("--check-content", options.checkContent, "Validate every content file and exit");
  app.add_option("--content-dir", contentDir, "Content folder (default: the one shipped with the game)");
  app.add_option("--server", options.server, "Room service HOST:PORT for this run, instead of the configured regions")
      ->check([](const std::string& value) {
        static const std::regex kHostPort(R"([A-Za-z0-9.\-]+:([1-9][0-9]{0,4}))");
        std::smatch m;
        return std::regex_match(value, m, kHostPort) && std::stoi(m[1]) <= 65535 ? "" : "expected HOST:PORT";
      });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  options.dataDir = dataDir.empty() ? DefaultDataDir() : std::filesystem::path(dataDir);
  options.contentDir = contentDir.empty() ? DefaultContentDir(argv[0]) : std::filesystem::path(contentDir);
  options.screenshot = screenshot;
  if (!screen.empty()) {
    static const std::regex kSize(R"((\d{1,5})x(\d{1,5}))");
    std::smatch m;
    if (!std::regex_match(screen, m, kSize) || std::stoi(m[1]) == 0 || std::stoi(m[2]) == 0) {
      std::fprintf(stderr, "--screen: expected WIDTHxHEIGHT in pixels, such as 1080x2340\n");
      return 2;
    }
    options.screen = Vec2(std::stof(m[1]), std::stof(m[2]));
  }
  if (!options.screenshot.empty() && !options.frames) {
    std::fprintf(stderr, "--screenshot needs --frames N\n");
    return 2;
  }
  return std::nullopt;
}

}  // namespace flipstick
