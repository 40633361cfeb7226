#pragma once
// Whole-number arithmetic on values read back from the player's profile. Any 32-bit number can
// be stored there (a long-lived profile, an edited file), so a sum over one is done in 64 bits
// and brought back into range: it neither wraps nor overflows.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace flipstick {

constexpr int32_t SaturateToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

constexpr int32_t SaturatingAdd(int32_t stored, int64_t amount) { return SaturateToInt32(int64_t{stored} + amount); }

}  // namespace flipstick
