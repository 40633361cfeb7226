#include "platform/render/quality.h"

#include <algorithm>
#include <array>

namespace flipstick {

namespace {
// From phones of five years ago to desktops; the default (HIGH) suits a current mid-range phone.
constexpr std::array<QualityLevel, 6> kLevels{{
    {"VERY LOW", 0.5f, 0, false, 512, 0.0f, 1, false, 0.35f},
    {"LOW", 0.67f, 0, true, 512, 1.0f, 4, false, 0.5f},
    {"MEDIUM", 0.8f, 0, true, 1024, 1.0f, 4, true, 0.7f},
    {"HIGH", 1.0f, 0, true, 1024, 1.5f, 8, true, 1.0f},
    {"VERY HIGH", 1.0f, 4, true, 2048, 2.0f, 12, true, 1.0f},
    {"ULTRA", 1.0f, 4, true, 4096, 3.0f, 12, true, 1.0f},
}};
}  // namespace

std::span<const QualityLevel> Quality::levels() { return kLevels; }

std::vector<std::string> Quality::names() {
  std::vector<std::string> out;
  for (const auto& l : kLevels) out.emplace_back(l.name);
  return out;
}

void Quality::SetLevel(int index, bool applyExpensiveChanges) {
  level_ = std::clamp(index, 0, count() - 1);
  // Every scene applies the stored level as it starts; rebuilding the targets for the level they
  // were built at would only hold two sets of them in memory for a frame.
  if (applyExpensiveChanges && level_ != appliedLevel_) {
    appliedLevel_ = level_;
    ++generation_;
  }
}

}  // namespace flipstick
