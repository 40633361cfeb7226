#pragma once
// --check-content: every content file the game reads, validated without running anything.
#include <filesystem>
#include <string>
#include <vector>

namespace flipstick {

struct ContentCheck {
  // One "file: /json/pointer: what was expected" line per problem.
  std::vector<std::string> errors;
  size_t scenes = 0, templates = 0, creatives = 0;
};

// Builds every scene and template, and reads the build settings (config.json) and the
// house-ads creatives (ads/*.json) the way the game does at start.
ContentCheck CheckAllContent(const std::filesystem::path& contentDir);

}  // namespace flipstick
