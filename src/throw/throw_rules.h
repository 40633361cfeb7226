#pragma once
// The plain rules of the thrown object, apart from the component so they can be checked on
// their own: the force caps, the swipe-to-force table and the flip counter.
#include "core/match_mode.h"
#include "core/math.h"

namespace flipstick {

struct ForceCaps {
  float x, y;
};
ForceCaps ForceCapsOf(GameMode mode);

// How many reference screens fit in the real one: the swipe divisors grow with it so the same
// gesture throws the same on every screen. The pixel count is taken as an integer product.
float SwipeScale(Vec2 screenPixels, float standardWidth, float standardHeight);

// The force of a throw from the projected swipe (dx, dy), by the mode's row of the table.
Vec2 ThrowForce(GameMode mode, float dx, float dy, ForceCaps caps, float swipeScale);

// One frame of flip counting: adds the unwrapped change of the z angle (a passage through 0
// degrees counts as the whole jump, which is what makes a steady spin count one flip per turn).
// Returns true when a flip completed; the excess over 360 is dropped.
bool AccumulateFlip(float& countDegree, float& startDegree, float currentZ);

}  // namespace flipstick
