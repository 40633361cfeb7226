// The same seed must play the same game on a phone (arm64) as on a desktop (x86-64). These pin
// exact results of the shared rules, so a build that rounds differently fails here: above all a
// compiler fusing a * b + c into one multiply-add, which GCC does by default on arm64.
#include <gtest/gtest.h>

#include "core/math.h"
#include "core/random.h"

namespace flipstick {
namespace {

// Inputs go through volatile so the compiler cannot fold the arithmetic at build time, where it
// never fuses; the test must see the instructions the game runs.
float Opaque(float v) {
  volatile float hidden = v;
  return hidden;
}

TEST(SameResultsOnEveryCpu, TheSeededRandomSourceDrawsTheSameNumbers) {
  Random::Seed(1);
  for (const int expected : {133010, 135543, 450666, 20045}) EXPECT_EQ(Random::Range(-1000, 1000000), expected);
  for (const float expected : {0x1.0ffd02p+1f, 0x1.6db6a2p+3f, 0x1.0753bcp+2f, -0x1.3b7638p+1f})
    EXPECT_EQ(Random::Range(Opaque(-3.7f), Opaque(12.9f)), expected);
}

TEST(SameResultsOnEveryCpu, InterpolationRoundsTheProductBeforeTheSum) {
  // Fused, the first gives -0x1.78f5c2p+2 and the vector's z 0x1.fb3d0ap-1.
  EXPECT_EQ(Lerp(Opaque(5.0f), Opaque(-7.1f), Opaque(0.9f)), -0x1.78f5c4p+2f);
  const Vec3 v = Lerp(Vec3{Opaque(0.1f), Opaque(-2.5f), Opaque(1e-3f)}, Vec3{0.7f, 9.25f, 3.3f}, Opaque(0.3f));
  EXPECT_EQ(v, Vec3(0x1.1eb852p-2f, 0x1.066668p+0f, 0x1.fb3d08p-1f));
}

TEST(SameResultsOnEveryCpu, EulerRotationsConvertToTheSameBits) {
  const Quat q = FromEulerDegrees({Opaque(30.0f), Opaque(45.0f), Opaque(60.0f)});
  EXPECT_EQ(q, Quat(0x1.a50cc8p-1f, 0x1.914f3cp-2f, 0x1.9ac054p-3f, 0x1.7112d4p-2f));
  EXPECT_EQ(ToEulerDegrees(q), Vec3(0x1.e00008p+4f, 0x1.68000ap+5f, 0x1.e00004p+5f));
}

}  // namespace
}  // namespace flipstick
