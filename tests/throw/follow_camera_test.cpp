// The follow camera: smoothing per frame, the limits of each variant, re-acquiring the match
// manager's player when the followed object is gone, and the framing of a throw (the rise it
// lets pass, the look ahead to the landing point).
#include <gtest/gtest.h>

#include <cmath>

#include "match/match_hud.h"
#include "match/match_manager.h"
#include "platform/physics/rigid_body.h"
#include "support/engine_fixture.h"
#include "throw/follow_camera.h"
#include "throw/throw_object.h"

namespace flipstick::testing {
namespace {

class FollowCameraTest : public EngineTest {
 protected:
  // A camera at `camera` following a bare point at `goal`, offset zero.
  FollowCamera& Start(const std::string& variant, float smooth, Vec3 camera, Vec3 goal) {
    WriteBuildList({"Scene"});
    auto v = [](Vec3 p) {
      return "[" + std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z) + "]";
    };
    WriteScene("Scene", R"({"objects": [
      {"name": "Goal", "position": )" + v(goal) + R"(},
      {"name": "Camera", "position": )" + v(camera) + R"(, "components": [{"type": "FollowCamera",
        "target": "Goal", "variant": ")" + variant + R"(", "smoothTime": )" + std::to_string(smooth) + R"(}]}]})");
    StartEngine();
    EXPECT_TRUE(engine_->LoadSceneNow("Scene"));
    camera_ = engine_->Find("Camera")->GetComponent<FollowCamera>();
    return *camera_;
  }
  // The offset taken at the start is the real one; zero it to follow the point itself.
  void FollowThePoint() {
    Frames(1);
    camera_->retakeOffset = false;
    camera_->offset = Vec3(0.0f);
  }
  Vec3 CameraAt() const { return camera_->transform().position(); }
  FollowCamera* camera_ = nullptr;
};

TEST_F(FollowCameraTest, TakesTheOffsetAndKeepsIt) {
  Start("Road", 0.3f, {0, 1, -10}, {2, 3, 0});
  Frames(3);
  EXPECT_EQ(camera_->offset, Vec3(2, 2, 10));
  EXPECT_NEAR(glm::distance(CameraAt(), Vec3(0, 1, -10)), 0.0f, 1e-5f);  // already where it should be
  engine_->Find("Goal")->transform().set_position({12, 3, 0});
  Frames(1);
  EXPECT_NEAR(CameraAt().x, 3.0f, 1e-4f);
}

TEST_F(FollowCameraTest, CoversAFixedFractionEachFrame) {
  Start("Road", 0.3f, {0, 1, 0}, {0, 1, 0});
  FollowThePoint();
  camera_->transform().set_position({-10, 1, 0});
  Frames(1);
  EXPECT_NEAR(CameraAt().x, -7.0f, 1e-4f);
  Frames(1, 0.25f);  // the factor does not depend on the frame time
  EXPECT_NEAR(CameraAt().x, -4.9f, 1e-4f);
}

TEST_F(FollowCameraTest, VariantLimits) {
  struct Case {
    const char* variant;
    float smooth;
    Vec3 goal;
    Vec3 settled;
  };
  const Case cases[] = {
      {"Road", 1.0f, {3, -5, 2}, {3, -0.08999991f, 2}},
      {"Road", 1.5f, {3, 5, 2}, {3, 5, 2}},             // above 1 acts as 1
      {"Road", -0.5f, {3, 5, 2}, {1, 1, 1}},            // below 0 acts as 0
      {"Flips", 1.0f, {6, 6, -3}, {0, 4, -3}},           // x drawn to 0, y at most 4
      {"Flips", 1.0f, {6, -2, -3}, {0, 0, -3}},
      {"Ledges", 1.0f, {7, 0.5f, 1}, {4.5f, 0.5f, 1}},
      {"Ledges", 1.0f, {-9, 3, 1}, {-4.5f, 1, 1}},
  };
  for (const Case& c : cases) {
    Start(c.variant, c.smooth, {1, 1, 1}, {1, 1, 1});
    FollowThePoint();
    engine_->Find("Goal")->transform().set_position(c.goal);
    Frames(1);
    const Vec3 p = CameraAt();
    EXPECT_NEAR(p.x, c.settled.x, 1e-4f) << c.variant << " " << c.smooth;
    EXPECT_NEAR(p.y, c.settled.y, 1e-4f) << c.variant << " " << c.smooth;
    EXPECT_NEAR(p.z, c.settled.z, 1e-4f) << c.variant << " " << c.smooth;
  }
}

TEST_F(FollowCameraTest, AGoneTargetIsTakenAgainFromTheMatch) {
  WriteBuildList({"Gameplay2"});
  WriteTemplate("Player", R"({"name": "Player", "tag": "Player",
    "components": [{"type": "ThrowObject"}], "children": [{"name": "PositionCamera", "position": [0, 1, 0]}]})");
  WriteScene("Gameplay2", R"({"objects": [
    {"name": "Skins", "components": [{"type": "SkinFamilies", "families": [["Player"]]}]},
    {"name": "Camera", "position": [0, 0, -10], "components": [{"type": "FollowCamera", "smoothTime": 1}]},
    {"name": "Manager", "components": [{"type": "MatchManager", "mode": "Flipping", "skins": "Skins", "followCamera": "Camera"}]}]})");
  StartEngine();
  ASSERT_TRUE(engine_->LoadSceneNow("Gameplay2"));
  auto* camera = engine_->Find("Camera")->GetComponent<FollowCamera>();
  auto* match = MatchManager::Instance();
  Frames(1);
  ASSERT_TRUE(camera->target);
  EXPECT_EQ(camera->offset, Vec3(0, 1, 10));

  // The followed object goes; the next frame takes the match's player with a fresh offset.
  engine_->Destroy(&match->player()->object());
  Object* next = engine_->Instantiate("Player", Vec3(0, 2, 0), kIdentityRotation);
  match->set_player(next->GetComponent<ThrowObject>());
  Frames(1);
  ASSERT_TRUE(camera->target);
  EXPECT_EQ(&camera->target->transform().parent()->object(), next);
  EXPECT_EQ(camera->offset, Vec3(0, 3, 10));

  // Once the player's play has ended, a cleared target stays cleared.
  camera->target = nullptr;
  match->player()->state = PlayerState::Ended;
  Write(*match->player(), "endPending", false);
  Frames(1);
  EXPECT_FALSE(camera->target);
}


// A thrown body carrying the followed point, the camera 10 units in front of it: the fields are
// the camera's framing, `smoothTime` 1 so each frame shows where the camera wants to be.
class FramingTest : public EngineTest {
 protected:
  void Start(const std::string& variant, const std::string& framing) {
    WriteBuildList({"Scene"});
    WriteScene("Scene", R"({"objects": [
      {"name": "Body", "position": [0, 1, 0], "components": [{"type": "RigidBody", "useGravity": false}],
       "children": [{"name": "Point"}]},
      {"name": "Camera", "position": [-2, 4, -10], "components": [{"type": "FollowCamera", "target": "Body/Point",
        "variant": ")" + variant + R"(", "smoothTime": 1, )" + framing + R"(}]}]})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("Scene"));
    body_ = engine_->Find("Body")->GetComponent<RigidBody>();
    Frames(1);  // at rest: the height it rests at is taken
  }
  // Moves the body to `at` with `velocity` (gravity is off: it keeps it) and shows a frame.
  void Fly(Vec3 at, Vec3 velocity) {
    body_->set_velocity(velocity);
    body_->transform().set_position(at);
    Frames(1);
  }
  Vec3 Camera() const { return engine_->Find("Camera")->transform().position(); }
  Vec3 Body() const { return body_->transform().position(); }
  RigidBody* body_ = nullptr;
};

TEST_F(FramingTest, TheCameraStaysDownWhileAThrowRisesWithinItsAllowance) {
  Start("Road", R"("riseAllowance": 3)");
  const Vec3 slow(0.0f, 1e-3f, 0.0f);  // moving, though hardly
  Fly({0, 3, 0}, slow);                  // 2 above its rest: the camera keeps its height
  EXPECT_NEAR(Camera().y, 4.0f, 1e-3f);
  Fly({0, 6, 0}, slow);  // 5 above: it climbs by what exceeds the allowance
  EXPECT_NEAR(Camera().y, 4.0f + (Body().y - 1.0f - 3.0f), 1e-3f);
  Fly({0, -2, 0}, slow);  // below its rest it follows all the way down
  EXPECT_NEAR(Camera().y, Body().y + 3.0f, 1e-3f);
  // Landed higher up (on a prop): at rest again, that height is the new rest.
  Fly({0, 2, 0}, Vec3(0.0f));
  EXPECT_NEAR(Camera().y, 5.0f, 1e-3f);
  Fly({0, 4, 0}, slow);
  EXPECT_NEAR(Camera().y, 5.0f, 1e-3f);
}

TEST_F(FramingTest, InFlightTheCameraLooksAheadToWhereTheThrowComesDown) {
  struct Case {
    const char* framing;
    Vec3 velocity;
    float share, most;
  };
  const Case cases[] = {
      {R"("landingLead": 0.5, "maxLead": 10)", {4, 5, 0}, 0.5f, 10.0f},
      {R"("landingLead": 0.5, "maxLead": 1.5)", {4, 5, 0}, 0.5f, 1.5f},   // capped
      {R"("landingLead": 0.5, "maxLead": 1.5)", {-4, 5, 0}, 0.5f, 1.5f},  // backwards too
      {R"("maxLead": 3)", {4, 5, 0}, 0.0f, 3.0f},                         // no lead asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.framing);
    Start("Road", c.framing);
    Fly({0, 1, 0}, c.velocity);
    // Back down to the rest height 1 under gravity: y - 1 + vy t - g t^2 / 2 = 0.
    const float y = Body().y - 1.0f, vy = c.velocity.y, g = 9.81f;
    const float t = (vy + std::sqrt(vy * vy + 2.0f * g * y)) / g;
    const float lead = std::clamp(c.velocity.x * t * c.share, -c.most, c.most);
    EXPECT_NEAR(Camera().x, Body().x - 2.0f + lead, 2e-3f);
    // Landed: the lead is gone.
    Fly({0, 1, 0}, Vec3(0.0f));
    EXPECT_NEAR(Camera().x, -2.0f, 1e-3f);
    engine_.reset();
  }
}

TEST_F(FramingTest, AHeightShiftRaisesTheVariantsBand) {
  struct Case {
    const char* variant;
    float shift, goalY, settledY;
  };
  const Case cases[] = {
      {"Flips", 2.0f, 9.0f, 6.0f},  {"Flips", 2.0f, 1.0f, 2.0f},  // [2, 6]
      {"Ledges", 3.0f, 9.0f, 4.0f}, {"Ledges", 3.0f, 0.0f, 3.0f},  // [3, 4]
      {"Road", 2.0f, -5.0f, 2.0f - 0.08999991f},                   // the floor rises with it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variant) + " to " + std::to_string(c.goalY));
    Start(c.variant, R"("heightShift": )" + std::to_string(c.shift));
    // The camera wants to be 3 above the body (the offset taken at the start).
    Fly({0, c.goalY - 3.0f, 0}, Vec3(0.0f));
    EXPECT_NEAR(Camera().y, c.settledY, 1e-3f);
    engine_.reset();
  }
}

}  // namespace
}  // namespace flipstick::testing
