#pragma once
// The label formats every counter, record and place in the interface uses.
#include <string>

namespace flipstick {

// A value truncated toward zero, in plain decimal.
std::string WholeNumberLabel(float value);
// A distance: the whole number followed by "M".
std::string DistanceLabel(float distance);
// Minutes and seconds of the truncated seconds, each two digits, joined by ":".
std::string ClockLabel(float seconds);
// A finishing place: the number followed by "ST" (1), "ND" (2), "RD" (3) or "TH" (4 to 6).
std::string PlaceLabel(int place);

}  // namespace flipstick
