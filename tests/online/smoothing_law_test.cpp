// The remote smoothing law: step sizes that follow the update interval, and the teleport of a
// copy left too far behind.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "online/smoothing_law.h"

namespace flipstick::testing {
namespace {

constexpr float kStep = 0.02f;

// Runs `steps` physics steps with a new target every `every` steps (a new one before the first)
// and returns the position and rotation step sizes of each.
struct StepSizes {
  std::vector<float> positionSteps, rotationSteps;
};
StepSizes Follow(SmoothingLaw& law, int every, int steps) {
  StepSizes run;
  Vec3 position{0};
  Quat rotation = kIdentityRotation;
  for (int i = 0; i < steps; ++i) {
    const float n = static_cast<float>(i + 1);
    if (i % every == 0) law.Receive(Vec3(0.1f * n, 0, 0), AngleAxis(0.01f * n, Vec3(0, 0, 1)));
    law.Step(kStep, position, rotation);
    run.positionSteps.push_back(law.positionStep);
    run.rotationSteps.push_back(law.rotationStep);
  }
  return run;
}

TEST(SmoothingLaw, StepSizesFollowTheIntervalBetweenTargets) {
  SmoothingLaw law;
  law.Reset(Vec3(0), kIdentityRotation);
  const StepSizes run = Follow(law, 3, 12);
  // No interval measured yet: step size 1 until the first change after a step without one.
  EXPECT_FLOAT_EQ(run.positionSteps[0], 1.0f);
  // Updates every third step (t = 2): 0.125 as the new target is taken, 0.25, then 0.125.
  for (int i = 6; i < 12; i += 3) {
    EXPECT_FLOAT_EQ(run.positionSteps[i], 0.125f) << i;
    EXPECT_FLOAT_EQ(run.positionSteps[i + 1], 0.25f) << i;
    EXPECT_FLOAT_EQ(run.positionSteps[i + 2], 0.125f) << i;
    EXPECT_FLOAT_EQ(run.rotationSteps[i], 0.2f) << i;
    EXPECT_FLOAT_EQ(run.rotationSteps[i + 1], 0.4f) << i;
    EXPECT_FLOAT_EQ(run.rotationSteps[i + 2], 0.2f) << i;
  }
}

TEST(SmoothingLaw, UpdatesEveryStepKeepTheLastMeasuredInterval) {
  SmoothingLaw law;
  law.Reset(Vec3(0), kIdentityRotation);
  Follow(law, 3, 9);
  const float measured = law.positionInterval;
  ASSERT_GT(measured, 0.0f);
  Follow(law, 1, 5);
  EXPECT_FLOAT_EQ(law.positionInterval, measured) << "taken over only when some time passed without a target";
}

TEST(SmoothingLaw, ACopyLeftBeyondTheTeleportDistanceJumpsOnTheNextStep) {
  struct Case {
    float away;
    bool jumps;
  };
  // After a 0.125 step: 2.5 away leaves 2.1875 (jump); 2.25 leaves 1.96875 (no jump).
  for (const Case c : {Case{2.5f, true}, Case{2.25f, false}}) {
    SmoothingLaw law;
    law.Reset(Vec3(0), kIdentityRotation);
    law.positionInterval = 2 * kStep;  // a measured t = 2: step size 0.125
    law.lastPos = Vec3(0);
    Vec3 position{0};
    Quat rotation = kIdentityRotation;
    law.Receive(Vec3(c.away, 0, 0), kIdentityRotation);
    law.Step(kStep, position, rotation);
    EXPECT_FLOAT_EQ(c.away - position.x, c.away * 0.875f);  // the distance left after the step
    EXPECT_EQ(law.teleportDue, c.jumps) << c.away;
    law.Step(kStep, position, rotation);
    if (c.jumps) EXPECT_FLOAT_EQ(position.x, c.away) << "the jump lands on the target";
    else EXPECT_LT(position.x, c.away);
  }
}

TEST(SmoothingLaw, PositionsRelativeToTheParentEaseButNeverJump) {
  SmoothingLaw law;
  law.Reset(Vec3(0), kIdentityRotation);
  law.localPosition = true;
  law.positionInterval = 2 * kStep;
  Vec3 position{0};
  Quat rotation = kIdentityRotation;
  law.Receive(Vec3(10, 0, 0), kIdentityRotation);
  law.Step(kStep, position, rotation);
  EXPECT_FALSE(law.teleportDue);
  law.Step(kStep, position, rotation);
  EXPECT_GT(position.x, 1.25f);
  EXPECT_LT(position.x, 10.0f) << "eased, not jumped";
}

TEST(SmoothingLaw, TurningWithThePositionUsesThePositionsStep) {
  SmoothingLaw law;
  law.Reset(Vec3(0), kIdentityRotation);
  law.syncRotation = false;  // the rotation block is off: only the position's step turns it
  law.turnWithPosition = true;
  law.rotationLaw = RotationLaw::RotateTowards;
  law.positionLaw = PositionLaw::MoveTowards;
  law.positionInterval = 2 * kStep;  // step 0.125: 0.125 units and 0.125 degrees
  law.realRot = AngleAxis(0.5f, Vec3(0, 0, 1));
  Vec3 position{0};
  Quat rotation = kIdentityRotation;
  law.Receive(Vec3(1, 0, 0), kIdentityRotation);
  law.Step(kStep, position, rotation);
  const float sine = std::sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z);
  const float turned = 2.0f * std::atan2(sine, std::fabs(rotation.w)) * 57.29578f;
  EXPECT_NEAR(turned, 0.125f, 1e-3f);
}

TEST(SmoothingLaw, ExactlyTheTeleportDistanceDoesNotJump) {
  SmoothingLaw law;
  law.Reset(Vec3(0), kIdentityRotation);
  law.positionLaw = PositionLaw::MoveTowards;
  law.positionInterval = 2 * kStep;  // step of 0.125 units
  Vec3 position{0};
  Quat rotation = kIdentityRotation;
  law.Receive(Vec3(2.125f, 0, 0), kIdentityRotation);
  law.Step(kStep, position, rotation);
  EXPECT_FLOAT_EQ(position.x, 0.125f);
  EXPECT_FALSE(law.teleportDue);
}

}  // namespace
}  // namespace flipstick::testing
