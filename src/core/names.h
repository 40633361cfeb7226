#pragma once
// Scene names and tags the code addresses content by.
#include <string_view>

namespace flipstick {

namespace scenes {
inline constexpr std::string_view kSplash = "Splash";
inline constexpr std::string_view kMenu = "Menu";
inline constexpr std::string_view kRacing = "Gameplay1";
inline constexpr std::string_view kFlipping = "Gameplay2";
inline constexpr std::string_view kSurvival = "Gameplay3";
inline constexpr std::string_view kDestroy = "Gameplay4";
inline constexpr std::string_view kRacingOnline = "Gameplay1Multiplayer";
inline constexpr std::string_view kFlippingOnline = "Gameplay2Multiplayer";
inline constexpr std::string_view kSurvivalOnline = "Gameplay3Multiplayer";
inline constexpr std::string_view kDestroyOnline = "Gameplay4Multiplayer";
}  // namespace scenes

namespace tags {
inline constexpr std::string_view kUntagged = "";
inline constexpr std::string_view kPlayer = "Player";
inline constexpr std::string_view kGoal = "Goal";
inline constexpr std::string_view kMainObject = "MainObject";
inline constexpr std::string_view kDestroyTarget = "ObjectGameplay4";  // destroy-mode targets
}  // namespace tags

// The menu's mode numbers, stored under "TypeGame" (survival is not offered there).
enum class TypeGame : int { Racing = 0, Flipping = 1, Destroy = 2 };

}  // namespace flipstick
