// The boxes a pass leaves out: only those no part of which could reach the view, under a
// perspective camera and the sun's orthographic box alike.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/render/view_volume.h"

namespace flipstick::testing {
namespace {

Box Around(const Vec3& centre, float half) { return {centre - Vec3(half), centre + Vec3(half)}; }

TEST(ViewVolumeTest, APerspectiveViewKeepsWhatReachesItsFrustumAndOnlyThat) {
  // Looking down -z from the origin (the library's right-handed convention), 90 degrees wide,
  // near 1, far 100.
  const ViewVolume view(glm::perspective(glm::radians(90.0f), 1.0f, 1.0f, 100.0f));
  const struct {
    Box box;
    bool seen;
    const char* what;
  } cases[] = {
      {Around({0, 0, -10}, 1), true, "straight ahead"},
      {Around({12.5f, 0, -10}, 1), false, "past the right edge (x = -z there)"},
      {Around({10.5f, 0, -10}, 1), true, "across the right edge"},
      {Around({0, -13, -10}, 1), false, "below"},
      {Around({0, 0, 5}, 1), false, "behind the eye"},
      {Around({0, 0, -0.5f}, 0.4f), false, "between the eye and the near plane"},
      {Around({0, 0, -0.5f}, 0.6f), true, "across the near plane"},
      {Around({0, 0, -102}, 1), false, "beyond the far plane"},
      {Around({0, 0, -100.5f}, 1), true, "across the far plane"},
      {Around({0, 0, 0}, 500), true, "around the whole view"},
      {Box{}, false, "empty"},
  };
  for (const auto& c : cases) EXPECT_EQ(view.MaySee(c.box), c.seen) << c.what;
}

TEST(ViewVolumeTest, AnOrthographicBoxKeepsWhatOverlapsIt) {
  const ViewVolume sun(glm::ortho(-10.0f, 10.0f, -5.0f, 5.0f, 0.0f, 50.0f));
  EXPECT_TRUE(sun.MaySee(Around({9.5f, 0, -20}, 1)));
  EXPECT_FALSE(sun.MaySee(Around({11.5f, 0, -20}, 1)));
  EXPECT_FALSE(sun.MaySee(Around({0, 6.5f, -20}, 1)));
  EXPECT_FALSE(sun.MaySee(Around({0, 0, 2}, 1))) << "before the near plane";
  EXPECT_FALSE(sun.MaySee(Around({0, 0, -52}, 1))) << "past the far plane";
  // Touching a plane within rounding counts as seen: the GPU might still draw that edge.
  EXPECT_TRUE(sun.MaySee({Vec3(10.0f, 0, -20), Vec3(11.0f, 1, -19)}));
}

TEST(ViewVolumeTest, ATransformedBoxHoldsEveryTransformedCorner) {
  const Box local{Vec3(-1, -2, -3), Vec3(1, 2, 3)};
  const Mat4 m = glm::translate(Mat4(1.0f), Vec3(5, 0, -2)) * glm::rotate(Mat4(1.0f), glm::radians(30.0f), Vec3(0.3f, 1, 0.2f)) *
                 glm::scale(Mat4(1.0f), Vec3(2, 0.5f, -1));
  const Box world = TransformBox(local, m);
  Box corners;
  for (int i = 0; i < 8; ++i) {
    const Vec3 c(i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y, i & 4 ? local.max.z : local.min.z);
    corners.Add(Vec3(m * Vec4(c, 1.0f)));
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(world.min[axis], corners.min[axis], 1e-4f) << axis;  // tight: the box of the corners
    EXPECT_NEAR(world.max[axis], corners.max[axis], 1e-4f) << axis;
  }
  // A quarter turn about y swaps x and z.
  const Box turned = TransformBox(local, glm::rotate(Mat4(1.0f), glm::radians(90.0f), Vec3(0, 1, 0)));
  EXPECT_NEAR(turned.max.x, 3.0f, 1e-5f);
  EXPECT_NEAR(turned.max.z, 1.0f, 1e-5f);
  EXPECT_TRUE(TransformBox(Box{}, m).empty());
}

}  // namespace
}  // namespace flipstick::testing
