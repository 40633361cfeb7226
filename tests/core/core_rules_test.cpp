/*
 * Pins small numeric and text rules by calling them directly: tolerant vector comparison, Euler
 * angle round trips, clamped interpolation, label formats and random ranges. Many inputs sit just
 * beside a limit, where a changed threshold or rounding shows first. The random source is reached
 * through static calls, so the tests that draw from it seed it first to be repeatable.
 */
#include <gtest/gtest.h>

#include "core/labels.h"
#include "core/math.h"
#include "core/random.h"

namespace flipstick {
namespace {

TEST(VectorEquality, UsesTheSquaredLengthThreshold) {
  const Vec3 a{1.0f, 2.0f, 3.0f};
  // A difference of 9e-6 along one axis has squared length 8.1e-11: equal.
  EXPECT_TRUE(ApproxEqual(a, a + Vec3(9e-6f, 0, 0)));
  // 1.1e-5 gives 1.21e-10: different.
  EXPECT_FALSE(ApproxEqual(a, a + Vec3(1.1e-5f, 0, 0)));
  // The squares of the axes are summed: three times 2.5e-11 stays under the limit, while 1e-10
  // plus 2.5e-11 on the next line passes it.
  EXPECT_TRUE(IsZeroVelocity(Vec3(5e-6f, 5e-6f, 5e-6f)));  // 7.5e-11
  EXPECT_FALSE(IsZeroVelocity(Vec3(0, 1e-5f, 0.5e-5f)));    // 1.25e-10
}

TEST(Rotation, EulerDegreesReadBackInRange) {
  struct Case { Vec3 in; Vec3 out; };
  const Case cases[] = {
      {{0, 0, -90}, {0, 0, 270}},
      {{0, 0, 450}, {0, 0, 90}},
      {{-30, 0, 0}, {330, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{0, -180, 0}, {0, 180, 0}},
  };
  for (const auto& c : cases) {
    // A quaternion keeps the orientation but not the number of turns, so 450 can only come back as
    // 90.
    const Vec3 e = ToEulerDegrees(FromEulerDegrees(c.in));
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.0f);
      EXPECT_LT(e[i], 360.0f);
      EXPECT_NEAR(e[i], c.out[i], 1e-3f) << "axis " << i << " of (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
    }
  }
  // Rotations about z apply first, so a flip about z reads back as that angle alone.
  const Quat q = FromEulerDegrees({0, 0, 1}) * FromEulerDegrees({0, 0, 359.5f});
  EXPECT_NEAR(ToEulerDegrees(q).z, 0.5f, 1e-3f);
  // Near 360 floats are about 3e-5 apart, so 360 - 1e-6 rounds to 360 itself and has to become 0.
  EXPECT_EQ(WrapDegrees(-1e-6f), 0.0f);  // never reads exactly 360
}

TEST(Interpolation, IsClamped) {
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 0.5f), 3.0f);
  // Unclamped, -1 would give 0 and the 7 below would give 16.
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, -1.0f), 2.0f);
  EXPECT_FLOAT_EQ(Lerp(2.0f, 4.0f, 7.0f), 4.0f);
  EXPECT_FLOAT_EQ(Lerp(1.0f, 0.0f, 0.25f), 0.75f);
}

TEST(Labels, Formats) {
  EXPECT_EQ(WholeNumberLabel(12.9f), "12");
  EXPECT_EQ(WholeNumberLabel(-3.7f), "-3");  // toward zero
  EXPECT_EQ(DistanceLabel(41.99f), "41M");
  EXPECT_EQ(DistanceLabel(0.0f), "0M");
  EXPECT_EQ(ClockLabel(0.0f), "00:00");
  EXPECT_EQ(ClockLabel(59.99f), "00:59");
  EXPECT_EQ(ClockLabel(61.5f), "01:01");
  // Minutes do not roll over into hours, so they can take three digits.
  EXPECT_EQ(ClockLabel(6000.0f), "100:00");
  EXPECT_EQ(PlaceLabel(1), "1ST");
  EXPECT_EQ(PlaceLabel(2), "2ND");
  EXPECT_EQ(PlaceLabel(3), "3RD");
  EXPECT_EQ(PlaceLabel(6), "6TH");
}

TEST(RandomSource, IntegerRangesExcludeTheUpperBoundAndCountDown) {
  Random::Seed(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    const int v = Random::Range(0, 3);
    ASSERT_GE(v, 0);
    ASSERT_LT(v, 3);
    sawLow |= v == 0;
    sawHigh |= v == 2;
  }
  EXPECT_TRUE(sawLow && sawHigh);
  for (int i = 0; i < 2000; ++i) {
    // With the bounds reversed it is still the second that is excluded.
    const int v = Random::Range(5, 2);  // (2, 5]
    ASSERT_GT(v, 2);
    ASSERT_LE(v, 5);
  }
  // Equal bounds leave nothing to draw from, and the bound itself comes back.
  EXPECT_EQ(Random::Range(4, 4), 4);
  // Extreme bounds do not overflow.
  for (int i = 0; i < 100; ++i) ASSERT_LT(Random::Range(INT32_MIN, INT32_MAX), INT32_MAX);
}

TEST(RandomSource, FloatRangesIncludeBothEndsAndSeedsReproduce) {
  Random::Seed(11);
  float lo = 1, hi = 0;
  for (int i = 0; i < 5000; ++i) {
    const float v = Random::Range(0.0f, 1.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  EXPECT_LT(lo, 0.01f);
  EXPECT_GT(hi, 0.99f);
  Random::Seed(99);
  const int a = Random::Range(0, 1000000);
  const float b = Random::Range(-5.0f, 5.0f);
  // Reseeding must replay the integer and the float draw in the same order, bit for bit.
  Random::Seed(99);
  EXPECT_EQ(Random::Range(0, 1000000), a);
  EXPECT_EQ(Random::Range(-5.0f, 5.0f), b);
}

}  // namespace
}  // namespace flipstick
