/*
 * Runs two kinds of moving scenery headlessly: rows of pieces that grow ahead of the player, and a
 * pair of wide elements that take turns jumping to the front. Each fixture writes its templates
 * and scene as JSON, loads them beside a quiet match and player, then steps frames by hand and
 * measures where the root objects stand. The row tests move the player and read the gaps between
 * neighbours, so they rely on objects being listed in creation order. The leap tests raise a
 * request flag directly, through a trigger callback or through real physics, and then wait out the
 * delay.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "worlds/scenery_rows.h"
#include "worlds/leapfrog_backdrop.h"
#include "worlds/backdrop_trigger.h"
#include "worlds/world_fixture.h"

namespace flipstick::testing {
namespace {

class DynamicBackground1Test : public WorldsFixture {
 protected:
  // The stored poses are the centres of the ranges checked later: a Near turn of 40 must come out
  // between 25 and 55, a Near z of 4 between 4 and 4.5, and a Far z of 15 between 14.7 and 15.1.
  // Fence has no placement data, so its pieces must stay unturned.
  void SetUp() override {
    WriteTemplate("Fence", R"({"name": "Fence"})");
    WriteTemplate("Near", R"({"name": "Near", "components": [{"type": "PiecePlacement", "startPosition": [0, 0.5, 4],
                              "startRotation": [10, 40, 0]}]})");
    WriteTemplate("Far", R"({"name": "Far", "components": [{"type": "PiecePlacement", "startPosition": [0, -1, 15],
                             "startRotation": [0, 90, 0]}]})");
    WriteScene("Gameplay1", R"({"objects": [{"name": "Rows", "components": [{"type": "SceneryRows",
        "fence": "Fence", "nearTemplates": ["Near"], "farTemplates": ["Far"],
        "fenceStart": [-2, 0, 2], "nearStart": [-3, 0, 3], "farStart": [-5, 0, 12]}]}]})");
  }
  std::vector<float> Xs(const std::string& name) const {
    std::vector<float> xs;
    for (Object* o : Roots(name)) xs.push_back(o->transform().position().x);
    return xs;
  }
};

TEST_F(DynamicBackground1Test, RowsKeepTheirGapsOffsetsAndTurns) {
  for (uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    // Seeding comes before loading, so draws made while the scene starts are repeatable too.
    Random::Seed(seed);
    QuietMatch& match = LoadWithMatch("Gameplay1");
    QuietPlayer& player = AddPlayer(Vec3(-20, 0, 0));
    match.current = &player;
    Frames(1);
    auto& rows = *engine_->Find("Rows")->GetComponent<SceneryRows>();
    // Remembered because the smallest allowed Far gap changes from 5.5 to 6 at this index.
    const size_t initialFar = Roots("Far").size();
    ASSERT_EQ(Roots("Fence").size(), 10u);
    ASSERT_EQ(Roots("Near").size(), 10u);
    ASSERT_EQ(initialFar, 10u);
    // Walk the player along so every row grows by several batches.
    for (float x = -20; x < 150; x += 1.0f) {
      // One unit per frame lets the rows see both sides of the look-ahead limit: a row must first
      // be far enough ahead to arm, then come close enough to grow.
      player.transform().set_position(Vec3(x, 0, 0));
      Frames(1);
    }
    const auto fence = Xs("Fence");
    EXPECT_FLOAT_EQ(fence[0], -2.0f);
    for (size_t i = 1; i < fence.size(); ++i) {
      const float gap = fence[i] - fence[i - 1];
      // Exact comparison works here because the row starts at -2 and whole numbers of this size
      // have no rounding error in a float.
      EXPECT_EQ(gap, std::round(gap)) << "fence gaps are whole units";
      EXPECT_GE(gap, 2.0f);
      EXPECT_LE(gap, 5.0f);
    }
    for (Object* f : Roots("Fence")) EXPECT_TRUE(ApproxEqual(f->transform().eulerAngles(), Vec3(0.0f)));

    const auto near = Roots("Near");
    // More than twenty pieces means the row grew past its first ten, so the limits below cover
    // later batches as well.
    ASSERT_GT(near.size(), 20u);
    for (size_t i = 0; i < near.size(); ++i) {
      const Vec3 p = near[i]->transform().position();
      const Vec3 e = near[i]->transform().eulerAngles();
      EXPECT_FLOAT_EQ(p.y, 0.5f);
      EXPECT_GE(p.z, 4.0f);
      EXPECT_LE(p.z, 4.5f + 1e-5f);
      EXPECT_NEAR(e.x, 10.0f, 1e-3f);
      EXPECT_GE(e.y, 25.0f - 1e-3f);
      EXPECT_LE(e.y, 55.0f + 1e-3f);
      if (i > 0) {
        const float gap = p.x - near[i - 1]->transform().position().x;
        EXPECT_GE(gap, 1.5f - 1e-4f);
        EXPECT_LE(gap, 3.5f + 1e-4f);
      }
    }

    // Far row: 5.5 to 7.5 in the first ten, 6 to 7.5 in later batches.
    const auto far = Roots("Far");
    // Without growth the 6-unit limit for later batches would never be exercised.
    ASSERT_GT(far.size(), initialFar);
    for (size_t i = 1; i < far.size(); ++i) {
      const float gap = far[i]->transform().position().x - far[i - 1]->transform().position().x;
      EXPECT_GE(gap, (i < initialFar ? 5.5f : 6.0f) - 1e-4f) << i;
      EXPECT_LE(gap, 7.5f + 1e-4f) << i;
      const float z = far[i]->transform().position().z;
      EXPECT_GE(z, 14.7f - 1e-5f);
      EXPECT_LE(z, 15.1f + 1e-5f);
    }
    EXPECT_FLOAT_EQ(rows.fenceEnd.z, 2.0f);  // the rows' own line, not the pieces'
    // Ends this seed's world, so the next pass counts only its own pieces. The references taken
    // above are dead from here on.
    engine_.reset();
  }
}

TEST_F(DynamicBackground1Test, LookAheadOfExactlyTenOnlyReArms) {
  QuietMatch& match = LoadWithMatch("Gameplay1");
  QuietPlayer& player = AddPlayer(Vec3(-100, 0, 0));
  match.current = &player;
  Frames(1);
  auto& rows = *engine_->Find("Rows")->GetComponent<SceneryRows>();
  EXPECT_TRUE(rows.fenceArmed);
  const float fenceEnd = rows.fenceEnd.x;
  // The fence end is a whole number, so the look-ahead is exactly 10 with no rounding. That is the
  // boundary value, which must arm the latch without laying anything.
  player.transform().set_position(Vec3(fenceEnd - 10.0f, 0, 0));
  Frames(1);
  EXPECT_EQ(Roots("Fence").size(), 10u);
  // At 9.5 ahead the armed latch fires once: ten more fences are laid and the latch drops in the
  // same frame.
  player.transform().set_position(Vec3(fenceEnd - 9.5f, 0, 0));
  Frames(1);
  EXPECT_EQ(Roots("Fence").size(), 20u);
  EXPECT_FALSE(rows.fenceArmed);
  Frames(1);
  EXPECT_EQ(Roots("Fence").size(), 20u);  // one batch per approach
}

TEST_F(DynamicBackground1Test, OnlineRowsAreTheInitialTenOnly) {
  // Same scene as the offline tests; only the match's online flag differs, and no player is set.
  LoadWithMatch("Gameplay1", true);
  Frames(1);
  Frames(5);
  EXPECT_EQ(Roots("Fence").size(), 10u);
  EXPECT_EQ(Roots("Near").size(), 10u);
  EXPECT_EQ(Roots("Far").size(), 10u);
}

// Two 60-unit elements: A in front from x 0, B behind from x -60; each marks its far end with
// child number 1.
class DynamicBackground2Test : public WorldsFixture {
 protected:
  // A spans x 0 to 60 and B spans -60 to 0, each marked by its FarEnd child. Id 1 is the element
  // in front, id 0 the one behind. The trigger's local z of -20 cancels A's z of 20, so its slab
  // lies on the player's line, from x 29.5 to 30.5.
  void SetUp() override {
    WriteScene("Gameplay1", R"({"objects": [
      {"name": "Background", "components": [{"type": "LeapfrogBackdrop", "listEmelent": ["Background/A", "Background/B"]}],
       "children": [
         {"name": "A", "position": [0, 0, 20], "components": [{"type": "BackdropElement", "id": 1}],
          "children": [{"name": "Look"}, {"name": "FarEnd", "position": [60, 3, 0]},
                       {"name": "Trigger", "position": [30, 0, -20], "components": [
                          {"type": "BoxCollider", "size": [1, 40, 6], "isTrigger": true}, {"type": "BackdropTrigger"}]}]},
         {"name": "B", "position": [-60, 1, 20], "components": [{"type": "BackdropElement", "id": 0}],
          "children": [{"name": "Look"}, {"name": "FarEnd", "position": [60, 3, 0]}]}]}]})");
    // A 3-unit stick with a contact part at each end, as a thrown object carries them.
    WriteTemplate("Stick", R"({"name": "Stick", "tag": "Player", "components": [
      {"type": "RigidBody", "mass": 1, "useGravity": false, "drag": 0, "angularDrag": 0, "maxAngularVelocity": 50,
       "constraints": ["FreezeRotationX", "FreezeRotationY", "FreezePositionZ"]}],
      "children": [
        {"name": "Top", "position": [0, 1.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.3, 0.3, 0.3]}]},
        {"name": "Bottom", "position": [0, -1.5, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.3, 0.3, 0.3]}]}]})");
    LoadWithMatch("Gameplay1");
    background_ = engine_->Find("Background")->GetComponent<LeapfrogBackdrop>();
    a_ = engine_->Find("Background/A")->GetComponent<BackdropElement>();
    b_ = engine_->Find("Background/B")->GetComponent<BackdropElement>();
  }
  // These point into the scene loaded by SetUp and stay usable across leaps, because a leap moves
  // the elements instead of replacing them.
  LeapfrogBackdrop* background_;
  BackdropElement* a_;
  BackdropElement* b_;
};

TEST_F(DynamicBackground2Test, ElementBehindLeapfrogsHalfASecondAfterARequest) {
  background_->isHandle = true;
  Frames(5, 0.1f);  // 0.5 s exactly: still waiting
  EXPECT_FLOAT_EQ(b_->transform().position().x, -60.0f);
  Frames(1, 0.1f);
  // B lands on A's far end, 0 + 60 = 60. Only x is taken from the marker; its height of 3 is
  // ignored.
  EXPECT_TRUE(ApproxEqual(b_->transform().position(), Vec3(60, 1, 20)));  // keeps its own y and z
  EXPECT_EQ(b_->id, 1);
  EXPECT_EQ(a_->id, 0);
  EXPECT_FALSE(background_->isHandle);
  // The timer is back at zero one frame after the request has been served, so the next request
  // waits its full delay again.
  Frames(1, 0.1f);
  EXPECT_FLOAT_EQ(background_->time, 0.0f);

  // The next request moves A to B's far end.
  background_->isHandle = true;
  // Six frames of 0.1 s pass the half second. The roles are now swapped, so A goes to 60 + 60 =
  // 120.
  Frames(6, 0.1f);
  EXPECT_FLOAT_EQ(a_->transform().position().x, 120.0f);
  EXPECT_EQ(a_->id, 1);
  EXPECT_EQ(b_->id, 0);
}

TEST_F(DynamicBackground2Test, ASpinningObjectCrossingTheTriggerMakesOneLeap) {
  // The stick drifts slowly through the trigger slab at x 30 while turning end over end, so
  // its two ends enter the slab again and again, long after the first leap.
  Object* stick = engine_->Instantiate("Stick", Vec3(27, 0, 0), kIdentityRotation);
  ASSERT_NE(stick, nullptr);
  // The trigger accepts a part only if its parent is a local player, so the root needs this
  // component. A quiet player does nothing each frame, which leaves the motion to physics alone.
  stick->AddComponent<QuietPlayer>()->isLocalPlayer = true;
  RigidBody* body = stick->GetComponent<RigidBody>();
  body->set_velocity(Vec3(0.5f, 0, 0));
  body->set_angularVelocity(Vec3(0, 0, 6));
  int leaps = 0;
  // The sum of both positions shows a move by either element: it starts at 0 - 60 = -60 and one
  // leap by B makes it 60.
  float lastX = a_->transform().position().x + b_->transform().position().x;
  for (int frame = 0; frame < 60 * 12; ++frame) {
    Frames(1);
    const float x = a_->transform().position().x + b_->transform().position().x;
    if (x != lastX) ++leaps, lastX = x;
  }
  // The tips reach about 1.65 from the centre, so beyond x 32 the stick has all but left the slab.
  // Stopping earlier would leave later entries untested.
  ASSERT_GT(stick->transform().position().x, 32.0f) << "the stick crossed the slab";
  EXPECT_EQ(leaps, 1);
  EXPECT_FLOAT_EQ(b_->transform().position().x, 60.0f);  // joined to A's far end
  EXPECT_FLOAT_EQ(a_->transform().position().x, 0.0f);   // A stays under the player
  EXPECT_EQ(b_->id, 1);
}

TEST_F(DynamicBackground2Test, WithNoElementBehindTheRequestIsDropped) {
  // With both ids at 1 there is no candidate to move. The request must still be cleared after the
  // delay, or it would stay pending.
  b_->id = 1;
  background_->isHandle = true;
  Frames(6, 0.1f);
  EXPECT_FALSE(background_->isHandle);
  EXPECT_FLOAT_EQ(a_->transform().position().x, 0.0f);
  EXPECT_FLOAT_EQ(b_->transform().position().x, -60.0f);
}

TEST_F(DynamicBackground2Test, OnlyThePartOfTheLocalPlayersObjectRequestsAMove) {
  auto* trigger = engine_->Find("Background/A/Trigger")->GetComponent<BackdropTrigger>();
  struct Case {
    const char* what;
    bool hasParent;
    bool isMain;
    bool requests;
  };
  const Case cases[] = {
      {"local player's part", true, true, true},
      {"remote copy's part", true, false, false},
      {"collider on the player's root", false, true, false},
  };
  for (const Case& c : cases) {
    // No frames run in this loop, so nothing else clears the flag between cases.
    background_->isHandle = false;
    QuietPlayer& player = AddPlayer(Vec3(0.0f), c.isMain);
    Object& part = engine_->CreateObject("Part", c.hasParent ? &player.transform() : nullptr);
    // The part itself carries a local player here, so a refusal can only come from the missing
    // parent.
    if (!c.hasParent) part.AddComponent<QuietPlayer>()->isLocalPlayer = true;
    TriggerContact entry;
    entry.otherObject = &part;
    trigger->OnTriggerEnter(entry);
    EXPECT_EQ(background_->isHandle, c.requests) << c.what;
  }
}

}  // namespace
}  // namespace flipstick::testing
