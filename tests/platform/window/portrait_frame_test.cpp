// The frame a window shows the game in: whole portrait screens as they are, anything wider than
// 3:4 as a centred 3:4 frame in whole pixels.
#include <gtest/gtest.h>

#include "platform/window/portrait_frame.h"

namespace flipstick::testing {
namespace {

TEST(PortraitFrameTest, WideWindowsGetACentredPortraitFrame) {
  struct Case {
    Vec2 drawable, origin, size;
  };
  for (const Case& c : {
           Case{{1080, 2340}, {0, 0}, {1080, 2340}},   // 9:19.5
           Case{{1080, 2520}, {0, 0}, {1080, 2520}},   // 9:21
           Case{{1536, 2048}, {0, 0}, {1536, 2048}},   // 3:4 exactly
           Case{{1920, 1080}, {555, 0}, {810, 1080}},  // landscape
           Case{{1000, 1000}, {125, 0}, {750, 1000}},  // square
           Case{{1001, 999}, {126, 0}, {749, 999}},    // odd sizes: whole pixels
           Case{{0, 0}, {0, 0}, {0, 0}},               // a minimised window
       }) {
    const PortraitFrame f = FramePortrait(c.drawable);
    EXPECT_EQ(f.origin, c.origin) << c.drawable.x << "x" << c.drawable.y;
    EXPECT_EQ(f.size, c.size) << c.drawable.x << "x" << c.drawable.y;
  }
}

}  // namespace
}  // namespace flipstick::testing
