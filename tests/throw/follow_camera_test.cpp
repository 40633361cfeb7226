// The follow camera: smoothing per frame, the limits of each variant, and re-acquiring the
// match manager's player when the followed object is gone.
#include <gtest/gtest.h>

#include "match/match_hud.h"
#include "match/match_manager.h"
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

}  // namespace
}  // namespace flipstick::testing
