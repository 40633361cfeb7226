/*
 * Works out the force of a throw and counts full turns, as free functions that keep no state of
 * their own. ThrowForce takes the mode's caps and the screen scale as arguments, so both must be
 * known before it is called. AccumulateFlip works on two floats that the caller must keep between
 * frames.
 */
#include "throw/throw_rules.h"

#include <cmath>


namespace flipstick {

ForceCaps ForceCapsOf(GameMode mode) {
  if (mode == GameMode::Destroy) return {35000.0f, 50000.0f};
  return {10000.0f, 20000.0f};
}

float SwipeScale(Vec2 screenPixels, float standardWidth, float standardHeight) {
  const long long pixels = static_cast<long long>(screenPixels.x) * static_cast<long long>(screenPixels.y);
  // A screen with twice the standard pixel count gives 2, which doubles the swipe length needed
  // for the same force.
  return static_cast<float>(pixels) / (standardWidth * standardHeight);
}

Vec2 ThrowForce(GameMode mode, float dx, float dy, ForceCaps caps, float k) {
  // Sideways force that keeps the swipe's direction (flipping and survival throw backwards too).
  const auto mirrored = [](float cap, float d, float divisor) {
    const float magnitude = cap * Lerp(0.0f, 1.0f, std::fabs(d) / divisor);
    return d < 0.0f ? -magnitude : magnitude;
  };
  switch (mode) {
    case GameMode::Racing:
      return {Lerp(0.0f, caps.x, dx / (5000.0f * k)), Lerp(0.0f, caps.y, dy / (8000.0f * k))};
    case GameMode::Flipping:
      return {mirrored(caps.x, dx, 4000.0f * k), Lerp(0.0f, caps.y, dy / (10000.0f * k))};
    case GameMode::Survival:
      return {mirrored(caps.x, dx, 10000.0f * k), Lerp(0.0f, caps.y, dy / (7000.0f * k))};
    case GameMode::Destroy:
      // Sideways force starts from 4000 here, not 0: with a cap of 35000 and k of 1, dx 2000 is
      // halfway and gives 19500.
      return {Lerp(4000.0f, caps.x, dx / (4000.0f * k)), Lerp(0.0f, caps.y, dy / (7000.0f * k))};
  }
  return {0.0f, 0.0f};
}

bool AccumulateFlip(float& countDegree, float& startDegree, float currentZ) {
  // A step from 350 to 10 degrees adds 340, not 20.
  countDegree += std::fabs(currentZ - startDegree);
  bool flipped = false;
  if (countDegree >= 360.0f) {
    flipped = true;
    countDegree = 0.0f;
  }
  startDegree = currentZ;
  return flipped;
}

}  // namespace flipstick
