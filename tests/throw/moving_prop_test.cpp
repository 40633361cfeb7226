// Throws into the road's moving props, the sliding block and the turning arm: what the thrown
// object does when a prop moves into it or under it. A moving prop is a static collider put in
// its new place each step, so it pushes only by where it is, never by a velocity of its own
// (a kinematic body would carry the block's speed into a stick resting on it, and the arm's
// into what it sweeps). The expected figures are how these throws have always played; a
// change to how the world moves props that pushes differently shows here.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/physics/physics_probe.h"
#include "throw/sliding_prop.h"
#include "throw/spinning_prop.h"

namespace flipstick::testing {
namespace {

struct Outcome {
  Vec3 position;
  Quat rotation;
  Vec3 velocity;
  Vec3 angularVelocity;
  std::vector<long long> contactSteps;  // steps at which the thrown object met the prop
};

struct Expected {
  Vec3 position;
  Vec3 velocity;
  std::vector<long long> contactSteps;
};

class MovingPropTest : public PhysicsTest {
 protected:
  // The sliding block of the road, on the floor, moving from the start.
  Object& Slider(const Vec3& at) {
    Object& o = MakeBox("Slider", at, {1.0f, 0.5f, 1.6f});
    o.set_tag("MainObject");
    o.AddComponent<SlidingProp>();
    return o;
  }
  // The post with an arm that sweeps over the road at 90 degrees a second.
  Object& Spinner(const Vec3& at) {
    Object& post = MakeBox("Spinner", at, {0.36f, 1.2f, 0.36f});
    post.set_tag("MainObject");
    post.AddComponent<SpinningProp>()->speed = 90.0f;
    MakeBox("Arm", {0.0f, 0.55f, 0.0f}, {2.6f, 0.18f, 0.18f}, &post.transform()).set_tag("MainObject");
    return post;
  }
  // A knife-like stick thrown from `from` with `velocity`, tumbling end over end.
  RigidBody& Throw(const Vec3& from, const Vec3& velocity, const Vec3& spin, const Vec3& size = {0.1f, 0.6f, 0.1f}) {
    RigidBody& body = MakeBody("Thrown", from, size);
    body.set_velocity(velocity);
    body.set_angularVelocity(spin);
    probe_ = &Probe(body.object());
    return body;
  }
  Outcome Play(RigidBody& body, int steps, const std::string& prop) {
    Steps(steps);
    Outcome out{body.position(), body.transform().rotation(), body.velocity(), body.angularVelocity(), {}};
    for (const ContactProbe::Seen& s : probe_->seen)
      if (!s.trigger && s.other.rfind(prop, 0) == 0) out.contactSteps.push_back(s.step);
    return out;
  }
  static void ExpectOutcome(const Outcome& got, const Expected& want, const std::string& what) {
    // The figures as a line that can stand in for the expected ones, should they ever be taken
    // again on purpose.
    char line[256];
    std::snprintf(line, sizeof line, "%s: {{%.9gf, %.9gf, %.9gf}, {%.9gf, %.9gf, %.9gf}, {", what.c_str(), got.position.x,
                  got.position.y, got.position.z, got.velocity.x, got.velocity.y, got.velocity.z);
    std::string shown = line;
    for (size_t i = 0; i < got.contactSteps.size(); ++i) shown += (i ? ", " : "") + std::to_string(got.contactSteps[i]);
    shown += "}}";
    // Within a millimetre: a prop that pushed with a velocity of its own moves the object by
    // several millimetres to a metre within these steps. The figures were taken on x86-64; the
    // arm64 physics library fuses multiply-adds, which a tumble grows to a few millimetres and a
    // sweep's slide to a few centimetres per second: there the bounds are wider, and the contact
    // steps must still match exactly.
#if defined(__aarch64__)
    constexpr float kClose = 1e-2f, kCloseSpeed = 0.1f;
#else
    constexpr float kClose = 1e-3f, kCloseSpeed = 1e-3f;
#endif
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(got.position[i], want.position[i], kClose) << shown;
      EXPECT_NEAR(got.velocity[i], want.velocity[i], kCloseSpeed) << shown;
    }
    EXPECT_EQ(got.contactSteps, want.contactSteps) << shown;
  }

  ContactProbe* probe_ = nullptr;
};

TEST_F(MovingPropTest, AStickThrownOntoTheSlidingBlockTumblesOffItsBackEdge) {
  MakeFloor();
  Slider({0.0f, 0.25f, 0.0f});
  // Thrown from the left, it comes down on the block's top while the block slides right.
  RigidBody& body = Throw({-1.2f, 1.4f, 0.0f}, {1.6f, 1.0f, 0.0f}, {0.0f, 0.0f, -8.0f});
  ExpectOutcome(Play(body, 120, "Slider"), {{-0.870556831f, 0.0499959327f, -0.0389885716f}, {7.62445552e-06f, 5.14537096e-05f, 8.02872819e-05f}, {29}},
                "slider landing");
}

TEST_F(MovingPropTest, ATileDroppedOnTheSlidingBlockStaysWhereItFellAsTheBlockSlidesOn) {
  MakeFloor();
  Slider({0.0f, 0.25f, 0.0f});
  RigidBody& body = Throw({0.0f, 0.8f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.3f, 0.1f, 0.3f});
  ExpectOutcome(Play(body, 40, "Slider"), {{-1.50613921e-09f, 0.549986064f, 2.88895841e-09f}, {4.57041658e-08f, 0.00017388165f, 1.08074056e-08f}, {12}},
                "slider drop");
}

TEST_F(MovingPropTest, TheSlidingBlockRunsIntoAStickLyingInItsWay) {
  MakeFloor();
  Slider({0.0f, 0.25f, 0.0f});
  // Lying across the block's path on the right: the block reaches it after about a second.
  RigidBody& body = Throw({1.1f, 0.05f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.1f, 0.1f, 0.6f});
  ExpectOutcome(Play(body, 150, "Slider"), {{2.0104208f, 0.0499999709f, -5.83655674e-06f}, {0.369726896f, 3.87430191e-07f, 1.03873976e-09f}, {57}},
                "slider push");
}

TEST_F(MovingPropTest, TheTurningArmSweepsAStandingStickOver) {
  MakeFloor();
  Spinner({0.0f, 0.6f, 0.0f});
  // Standing on its end beside the post, tall enough for the arm to catch it a quarter turn on.
  RigidBody& body = Throw({0.0f, 0.7f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {0.12f, 1.4f, 0.12f});
  ExpectOutcome(Play(body, 150, "Arm"), {{0.056421537f, 0.700570643f, 1.0075202f}, {0.104793921f, 0.00920790434f, -0.0184952728f}, {46, 148}},
                "arm sweep");
}

TEST_F(MovingPropTest, AStickThrownAtTheTurningArmBouncesOff) {
  MakeFloor();
  Spinner({0.0f, 0.6f, 0.0f});
  RigidBody& body = Throw({0.6f, 1.15f, 3.0f}, {0.0f, 2.45f, -6.0f}, {-8.0f, 0.0f, 0.0f});
  ExpectOutcome(Play(body, 100, "Arm"), {{1.43498075f, 0.0499990396f, -2.36782122f}, {-1.23299856e-06f, 1.17570162e-05f, 3.56163364e-05f}, {29}},
                "arm throw");
}

}  // namespace
}  // namespace flipstick::testing
