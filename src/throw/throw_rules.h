#pragma once
// The plain rules of the thrown object, apart from the component so they can be checked on
// their own: which mode a scene plays, the force caps, the swipe-to-force table, the flip
// counter and the coins a finished match pays.
#include <optional>
#include <string_view>

#include "core/enums.h"
#include "core/math.h"

namespace flipstick {

// The mode of a gameplay scene, offline or online; none for any other scene.
std::optional<Gameplay> GameplayOfScene(std::string_view sceneName);
bool IsOnlineScene(std::string_view sceneName);
bool IsRacingOrFlippingScene(std::string_view sceneName);
bool IsSurvivalScene(std::string_view sceneName);
bool IsDestroyScene(std::string_view sceneName);

struct ForceCaps {
  float x, y;
};
ForceCaps ForceCapsOf(Gameplay mode);

// How many reference screens fit in the real one: the swipe divisors grow with it so the same
// gesture throws the same on every screen. The pixel count is taken as an integer product.
float SwipeScale(Vec2 screenPixels, float standardWidth, float standardHeight);

// The force of a throw from the projected swipe (dx, dy), by the mode's row of the table.
Vec2 ThrowForce(Gameplay mode, float dx, float dy, ForceCaps caps, float swipeScale);

// One frame of flip counting: adds the unwrapped change of the z angle (a passage through 0
// degrees counts as the whole jump, which is what makes a steady spin count one flip per turn).
// Returns true when a flip completed; the excess over 360 is dropped.
bool AccumulateFlip(float& countDegree, float& startDegree, float currentZ);

// Coins of a finished match (never negative).
int RacingCoins(float distance);
int FlippingCoins(int flips);
int SurvivalCoins(float seconds);
int DestroyCoins(int score);

}  // namespace flipstick
