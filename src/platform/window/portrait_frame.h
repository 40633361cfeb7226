#pragma once
// The part of a window the game is shown in. Layouts are made for portrait shapes from 9:21 to
// 3:4; a wider window (a desktop in landscape) shows the game in a centred 3:4 frame with bars
// at the sides, so the menu keeps its look instead of spreading across the width.
#include "core/math.h"

namespace flipstick {

struct PortraitFrame {
  Vec2 origin{0.0f};  // bottom-left corner in the window's drawable pixels
  Vec2 size{0.0f};    // the game's screen size
};

// Widest shape shown whole, width over height.
inline constexpr float kWidestPortraitAspect = 3.0f / 4.0f;

PortraitFrame FramePortrait(Vec2 drawable);

}  // namespace flipstick
