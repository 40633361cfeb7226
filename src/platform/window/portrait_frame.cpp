#include "platform/window/portrait_frame.h"

#include <cmath>

namespace flipstick {

PortraitFrame FramePortrait(Vec2 drawable) {
  const float widest = std::floor(drawable.y * kWidestPortraitAspect);
  if (drawable.x <= widest || widest < 1.0f) return {Vec2(0.0f), drawable};
  // Whole pixels, so the frame's copy to the window is not resampled.
  return {Vec2(std::floor((drawable.x - widest) * 0.5f), 0.0f), Vec2(widest, drawable.y)};
}

}  // namespace flipstick
