#include "throw/throw_rules.h"

#include <cmath>

#include "core/names.h"

namespace flipstick {

namespace {
bool Is(std::string_view scene, std::string_view offline) {
  return scene == offline || (scene.size() == offline.size() + scenes::kOnlineSuffix.size() &&
                              scene.starts_with(offline) && scene.ends_with(scenes::kOnlineSuffix));
}

// Truncation toward zero that stays defined for values outside the int range.
int TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483520.0f) return 2147483647;
  if (value <= -2147483520.0f) return -2147483647 - 1;
  return static_cast<int>(value);
}
}  // namespace

std::optional<Gameplay> GameplayOfScene(std::string_view scene) {
  if (Is(scene, scenes::kRacing)) return Gameplay::Gameplay1;
  if (Is(scene, scenes::kFlipping)) return Gameplay::Gameplay2;
  if (Is(scene, scenes::kSurvival)) return Gameplay::Gameplay3;
  if (Is(scene, scenes::kDestroy)) return Gameplay::Gameplay4;
  return std::nullopt;
}

bool IsOnlineScene(std::string_view scene) { return GameplayOfScene(scene) && scene.ends_with(scenes::kOnlineSuffix); }
bool IsRacingOrFlippingScene(std::string_view scene) { return Is(scene, scenes::kRacing) || Is(scene, scenes::kFlipping); }
bool IsSurvivalScene(std::string_view scene) { return Is(scene, scenes::kSurvival); }
bool IsDestroyScene(std::string_view scene) { return Is(scene, scenes::kDestroy); }

ForceCaps ForceCapsOf(Gameplay mode) {
  if (mode == Gameplay::Gameplay4) return {35000.0f, 50000.0f};
  return {10000.0f, 20000.0f};
}

float SwipeScale(Vec2 screenPixels, float standardWidth, float standardHeight) {
  const long long pixels = static_cast<long long>(screenPixels.x) * static_cast<long long>(screenPixels.y);
  return static_cast<float>(pixels) / (standardWidth * standardHeight);
}

Vec2 ThrowForce(Gameplay mode, float dx, float dy, ForceCaps caps, float k) {
  // Sideways force that keeps the swipe's direction (flipping and survival throw backwards too).
  const auto mirrored = [](float cap, float d, float divisor) {
    const float magnitude = cap * Lerp(0.0f, 1.0f, std::fabs(d) / divisor);
    return d < 0.0f ? -magnitude : magnitude;
  };
  switch (mode) {
    case Gameplay::Gameplay1:
      return {Lerp(0.0f, caps.x, dx / (5000.0f * k)), Lerp(0.0f, caps.y, dy / (8000.0f * k))};
    case Gameplay::Gameplay2:
      return {mirrored(caps.x, dx, 4000.0f * k), Lerp(0.0f, caps.y, dy / (10000.0f * k))};
    case Gameplay::Gameplay3:
      return {mirrored(caps.x, dx, 10000.0f * k), Lerp(0.0f, caps.y, dy / (7000.0f * k))};
    case Gameplay::Gameplay4:
      return {Lerp(4000.0f, caps.x, dx / (4000.0f * k)), Lerp(0.0f, caps.y, dy / (7000.0f * k))};
  }
  return {0.0f, 0.0f};
}

bool AccumulateFlip(float& countDegree, float& startDegree, float currentZ) {
  countDegree += std::fabs(currentZ - startDegree);
  bool flipped = false;
  if (countDegree >= 360.0f) {
    flipped = true;
    countDegree = 0.0f;
  }
  startDegree = currentZ;
  return flipped;
}

// An object knocked back behind its start has a negative distance; a match never costs coins.
int RacingCoins(float distance) { return distance > 0.0f ? TruncateToInt(distance / 20.0f) : 0; }
int FlippingCoins(int flips) { return flips / 2; }
int SurvivalCoins(float seconds) { return TruncateToInt(seconds / 6.0f); }
int DestroyCoins(int score) { return score / 3; }

}  // namespace flipstick
