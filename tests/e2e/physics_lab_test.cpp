// The physics lab driven through the real binary: falls, spins and walls against the numbers
// Newton and the engine's rules give.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/automation_client.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using Json = nlohmann::json;

constexpr double kStep = 0.02;
constexpr double kG = 9.81;

class PhysicsLabE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    const Json loaded = game_.Send({{"op", "load"}, {"scene", "PhysicsLab"}});
    ASSERT_EQ(loaded["ok"], true) << loaded.dump();
  }
  void TearDown() override { EXPECT_EQ(game_.Quit(), 0); }

  // Frames of exactly one physics step each.
  void Steps(int n) { ASSERT_EQ(game_.Send({{"op", "step"}, {"frames", n}, {"dt", kStep}})["ok"], true); }
  Json Body(const char* name) {
    const Json reply = game_.Send({{"op", "objects"}, {"name", name}});
    EXPECT_EQ(reply["ok"], true) << reply.dump();
    EXPECT_EQ(reply["objects"].size(), 1u) << reply.dump();
    return reply["objects"][0];
  }
  Json Field(const char* path, const char* component, const char* field) {
    return game_.Send({{"op", "get"}, {"path", path}, {"component", component}, {"field", field}})["value"];
  }

  TempDir data_;
  AutomationClient game_{{"--headless", "--data-dir", data_.path().string(), "--seed", "1"}};
};

TEST_F(PhysicsLabE2E, TheDropBoxFallsAsTheStepIntegratesAndComesToRestOnTheFloor) {
  int done = 0;
  for (int n : {1, 2, 5, 10, 20, 40, 60}) {
    Steps(n - done);
    done = n;
    const Json box = Body("DropBox");
    EXPECT_NEAR(box["position"][1].get<double>(), 10.0 - kG * kStep * kStep * n * (n + 1) / 2.0, 1e-3) << "step " << n;
    EXPECT_NEAR(box["velocity"][1].get<double>(), -kG * kStep * n, 1e-3) << "step " << n;
    EXPECT_EQ(box["position"][0], 0.0);
    EXPECT_EQ(box["position"][2], 0.0);
  }
  Steps(200 - done);
  const Json box = Body("DropBox");
  EXPECT_NEAR(box["position"][1].get<double>(), 0.5, 0.01);  // its bottom on the floor's top
  EXPECT_NEAR(box["velocity"][1].get<double>(), 0.0, 0.01);
  // On the way down it passed through the trigger zone, once.
  EXPECT_EQ(Field("TriggerZone", "LabTriggerLog", "entries"), 1);
  EXPECT_EQ(Field("TriggerZone", "LabTriggerLog", "lastEntered"), "DropBox");
}

TEST_F(PhysicsLabE2E, TheSpinnerTurnsAtTheAngularCap) {
  Steps(1);  // its torque component starts after the first step
  int done = 0;
  for (int n : {1, 5, 20}) {
    Steps(n - done);
    done = n;
    const Json spinner = Body("Spinner");
    const Json& w = spinner["angular_velocity"];
    EXPECT_NEAR(w[2].get<double>(), -7.0, 1e-4) << "step " << n;
    EXPECT_NEAR(std::hypot(w[0].get<double>(), w[1].get<double>()), 0.0, 1e-6);
    EXPECT_EQ(spinner["position"], Json::parse("[5.0, 5.0, 0.0]"));  // no gravity, no drift
    // Turned 7 * 0.02 rad per step about -z: Euler z counts down from 360 degrees.
    const double turned = 7.0 * kStep * n * 180.0 / std::numbers::pi;
    EXPECT_NEAR(spinner["euler"][2].get<double>(), 360.0 - turned, 0.01) << "step " << n;
  }
}

TEST_F(PhysicsLabE2E, TheDartStopsAtTheThinWall) {
  double furthest = -10.0;
  for (int n = 1; n <= 50; ++n) {
    Steps(1);
    const Json dart = Body("Dart");
    const double x = dart["position"][0].get<double>();
    furthest = std::max(furthest, x);
    if (n <= 5) {
      EXPECT_NEAR(x, -10.0 + 40.0 * kStep * n, 1e-4) << "step " << n;  // free flight at 40 units/s
      EXPECT_NEAR(dart["velocity"][0].get<double>(), 40.0, 1e-4);
    }
  }
  // Its centre stays on the near side: the near face is at x = -5, the dart 0.05 deep.
  EXPECT_LT(furthest, -5.0 - 0.05 + 0.02);
  const Json dart = Body("Dart");
  EXPECT_LT(dart["position"][0].get<double>(), -5.0);
  // Stopped, but for the slow push that resolves its last millimetres of overlap.
  EXPECT_NEAR(dart["velocity"][0].get<double>(), 0.0, 0.1);
}

}  // namespace
}  // namespace flipstick::testing
