/*
 * Turns numbers into interface text; the labels made from floats share one truncation that accepts
 * any float.
 */
#include "core/labels.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace flipstick {

namespace {
// Truncates toward zero without overflowing on values beyond the int range.
long long Truncate(float value) {
  // Converting NaN or an out-of-range float to an integer is undefined, so those cases are settled
  // before the cast. The limit lies just under 2^63, about 9.223e18.
  if (std::isnan(value)) return 0;
  constexpr float kLimit = 9.2e18f;
  if (value >= kLimit) return std::numeric_limits<long long>::max();
  if (value <= -kLimit) return std::numeric_limits<long long>::min();
  return static_cast<long long>(value);
}
}  // namespace

std::string WholeNumberLabel(float value) { return std::to_string(Truncate(value)); }

std::string DistanceLabel(float distance) { return WholeNumberLabel(distance) + "M"; }

// 125.7 becomes 125, then 2 and 5, giving "02:05". Two digits are a minimum: 6000 seconds give
// "100:00".
std::string ClockLabel(float seconds) {
  const long long total = Truncate(seconds);
  const long long minutes = total / 60;
  const long long rest = total % 60;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", minutes, rest);
  return buffer;
}

std::string PlaceLabel(int place) {
  const char* suffix = place == 1 ? "ST" : place == 2 ? "ND" : place == 3 ? "RD" : "TH";
  return std::to_string(place) + suffix;
}

}  // namespace flipstick
