/*
 * Turns the command line into an Options value, or into an exit code when the program should stop.
 * CLI11 splits the arguments; numbers, sizes and paths arrive as text and are checked afterwards,
 * so each refusal can name its option and the range it takes. Folders that were not given come
 * from the two default functions, which look at the environment and at the place of the
 * executable. Rules that join two options are tested at the end, once both are known.
 */
#include "app/options.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <regex>

#include <CLI/CLI.hpp>

#include "platform/app/android_storage.h"

namespace flipstick {

// The first place that applies wins. A variable that is set but empty counts as unset, since it
// would otherwise give a path relative to the current folder.
std::filesystem::path DefaultDataDir() {
  if (const auto android = AndroidStorageDir(); !android.empty()) return android / "profile";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "flipstick";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".local" / "share" / "flipstick";
  return std::filesystem::current_path() / "flipstick-data";
}

std::filesystem::path DefaultContentDir(const char* argv0) {
  // On Android main() unpacks the package's content here first.
  if (const auto android = AndroidStorageDir(); !android.empty()) return android / "content";
  // The link names the real executable whatever the current folder is. Where it cannot be read,
  // argv[0] is resolved against the current folder instead.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) exe = std::filesystem::absolute(argv0);
  // Climbs from the executable's folder, so a binary in a build tree finds the content above it:
  // for /game/build/bin/flipstick it tries /game/build/bin, /game/build and then /game.
  for (auto dir = exe.parent_path(); !dir.empty(); dir = dir.parent_path()) {
    if (std::filesystem::exists(dir / "content" / "build.json")) return dir / "content";
    // The parent of the root is the root itself, so without this test the loop would never end.
    if (dir == dir.root_path()) break;
  }
  // Nothing was found, so this path may not exist. ParseOptions then refuses it by name.
  return exe.parent_path() / "content";
}

namespace {

// Each option's value is checked here, with a message that names the option: a frame time of
// NaN would freeze the game, a huge frame count run it for ever, a huge screen exhaust memory.
constexpr double kMaxFrameTime = 1.0;  // seconds; the automation driver's "step" has the same bound
constexpr long long kMaxFrames = 100'000'000;  // about 19 days at 60 frames a second
constexpr int kMaxScreenSide = 8192;  // pixels; beyond what a phone or a GPU's frame targets take

// Wrong options exit with 2, which tells them apart from the 1 that RunGame returns when a start
// fails.
int Refuse(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 2;
}

// Accepts text only if the number uses all of it: "12x" stops at the x and fails, and so do
// leading spaces, a plus sign and values too large for T. A minus sign fails too when T is
// unsigned.
template <class T> bool ParseWhole(const std::string& text, T& value) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

}  // namespace

// Returns nothing when the game should go on. After a refusal the options may be half filled, so
// the caller must not use them.
std::optional<int> ParseOptions(int argc, char** argv, Options& options) {
  CLI::App app{"Flipstick: swipe to throw, flip it, stick the landing."};
  app.set_version_flag("--version", "0.1.0");
  // Kept as text so that empty can mean "not given", which leaves the optional fields unset.
  std::string dataDir, screen, screenshot, contentDir, seed, dt, frames;
  app.add_option("--data-dir", dataDir, "Folder of the player's profile (prefs.sqlite3); one per running game");
  app.add_option("--seed", seed, "Seed of the shared random source, for reproducible runs");
  app.add_option("--screen", screen, "Screen size in pixels, WxH (headless default 1080x2340)");
  app.add_option("--scene", options.scene, "Start in this scene instead of the splash");
  app.add_flag("--headless", options.headless, "No window and no GPU: logic, physics and layout only");
  app.add_flag("--offscreen", options.offscreen, "Render without a display");
  app.add_flag("--automation", options.automation, "Read JSON requests on stdin, reply on stdout (docs/automation.md)");
  app.add_option("--dt", dt, "Fixed frame time in seconds (above 0, at most 1)");
  app.add_option("--frames", frames, "Run this many frames, then exit");
  app.add_option("--screenshot", screenshot, "With --frames: write the last frame to this PNG file");
  app.add_flag("--check-content", options.checkContent, "Validate every content file and exit");
  app.add_option("--content-dir", contentDir, "Content folder (default: the one shipped with the game)");
  app.add_option("--server", options.server, "Room service HOST:PORT for this run, instead of the configured regions")
      ->check([](const std::string& value) {
        // The port has at most five digits, which keeps stoi in range, and no leading zero: 65535
        // passes, while 0, 080 and 65536 do not.
        static const std::regex kHostPort(R"([A-Za-z0-9.\-]+:([1-9][0-9]{0,4}))");
        std::smatch m;
        // CLI11 takes an empty string as valid and anything else as the error to show.
        return std::regex_match(value, m, kHostPort) && std::stoi(m[1]) <= 65535 ? "" : "expected HOST:PORT";
      });
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version requests arrive here as exceptions too. The call prints the right text and
    // gives 0 for those and a nonzero code for real errors.
    return app.exit(e);
  }
  namespace fs = std::filesystem;
  // With an error code these calls do not throw, so a path that cannot be examined ends in a
  // refusal or passes as not yet there.
  std::error_code ec;
  options.dataDir = dataDir.empty() ? DefaultDataDir() : fs::path(dataDir);
  // A folder that does not exist yet is accepted, as on a first run; only something else in its
  // place is refused.
  if (fs::exists(options.dataDir, ec) && !fs::is_directory(options.dataDir, ec))
    return Refuse("--data-dir: " + options.dataDir.string() + " is not a folder");
  options.contentDir = contentDir.empty() ? DefaultContentDir(argv[0]) : fs::path(contentDir);
  if (!fs::is_directory(options.contentDir, ec))
    return Refuse("--content-dir: " + options.contentDir.string() + " is not a folder");
  if (!fs::is_regular_file(options.contentDir / "build.json", ec))
    return Refuse("--content-dir: " + options.contentDir.string() + " holds no build.json, so it is not a content folder");
  options.screenshot = screenshot;
  if (!seed.empty()) {
    uint64_t value = 0;
    if (!ParseWhole(seed, value)) return Refuse("--seed: expected a whole number from 0 to 18446744073709551615");
    options.seed = value;
  }
  if (!dt.empty()) {
    double value = 0.0;
    const char* end = dt.data() + dt.size();
    const auto [ptr, err] = std::from_chars(dt.data(), end, value);
    // Written as !(value > 0.0) because from_chars also reads "nan", for which every comparison is
    // false. Infinity is caught by the upper bound.
    if (err != std::errc() || ptr != end || !(value > 0.0) || value > kMaxFrameTime)
      return Refuse("--dt: expected seconds above 0 and at most 1, such as 0.016667");
    options.dt = static_cast<float>(value);
  }
  if (!frames.empty()) {
    long long value = 0;
    if (!ParseWhole(frames, value) || value < 0 || value > kMaxFrames)
      return Refuse("--frames: expected a whole number from 0 to " + std::to_string(kMaxFrames));
    options.frames = value;
  }
  if (!screen.empty()) {
    // Five digits at most keep stoi within int, and the range is tested after the match: 8192x8192
    // passes, 8193x100 and 0x100 do not.
    static const std::regex kSize(R"((\d{1,5})x(\d{1,5}))");
    std::smatch m;
    if (!std::regex_match(screen, m, kSize) || std::stoi(m[1]) == 0 || std::stoi(m[2]) == 0 ||
        std::stoi(m[1]) > kMaxScreenSide || std::stoi(m[2]) > kMaxScreenSide) {
      return Refuse("--screen: expected WIDTHxHEIGHT in pixels, each from 1 to " + std::to_string(kMaxScreenSide) +
                    ", such as 1080x2340");
    }
    options.screen = Vec2(std::stof(m[1]), std::stof(m[2]));
  }
  // The picture is of the last frame, so the run needs a known end.
  if (!options.screenshot.empty() && !options.frames) return Refuse("--screenshot needs --frames N");
  if (!options.screenshot.empty() && options.headless)
    return Refuse("--screenshot needs a rendered run (--offscreen or a window), not --headless");
  return std::nullopt;
}

}  // namespace flipstick
