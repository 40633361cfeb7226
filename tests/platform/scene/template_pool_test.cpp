#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/physics/rigid_body.h"
#include "platform/scene/probe.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

// Content fields, a reference inside the template, and state of its own that play changes.
class Tally : public Component {
 public:
  int start = 0;
  Ref<Object> partner;
  int frames = 0;
  void OnFrame() override { ++frames; }
  static void Describe(TypeBuilder<Tally>& t) { t.Field("start", &Tally::start).Field("partner", &Tally::partner); }
};

constexpr const char* kPiece = R"({
  "name": "Piece", "tag": "Prop",
  "components": [
    {"type": "Tally", "start": 5, "partner": "Arm"},
    {"type": "BoxCollider", "size": [1, 1, 1]},
    {"type": "RigidBody", "mass": 2}
  ],
  "children": [
    {"name": "Arm", "position": [0, 1, 0], "components": [{"type": "Probe", "label": "arm"}]}
  ]
})";

class TemplatePoolTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Field", "Other"});
    WriteScene("Field", R"({"objects": [{"name": "Ground"}]})");
    WriteScene("Other", R"({"objects": [{"name": "Sky"}]})");
    WriteTemplate("Piece", kPiece);
    StartEngine();
    engine_->types().Register<Tally>("Tally");
    engine_->types().Register<Probe>("Probe");
    ASSERT_TRUE(engine_->LoadSceneNow("Field"));
    Journal().clear();
  }
  Object* Piece() { return engine_->Instantiate("Piece", Vec3(0, 5, 0), kIdentityRotation); }
  size_t Idle() const { return engine_->templatePool().idleCount("Piece"); }
  size_t Kept() const { return engine_->templatePool().instanceCount("Piece"); }
  // Frames of one physics step each.
  void Steps(int n) { Frames(n, 0.02f); }
};

TEST_F(TemplatePoolTest, ARecycledInstanceIsANewOneInTheSameMemory) {
  Object* first = Piece();
  ASSERT_NE(first, nullptr);
  Tally* tally = first->GetComponent<Tally>();
  Object* arm = tally->partner.get();
  ASSERT_NE(arm, nullptr);
  Ref<Object> oldRoot(first), oldArm(arm);
  Ref<Tally> oldTally(tally);
  Steps(30);
  const float fallen = first->transform().position().y;
  EXPECT_LT(fallen, 5.0f);
  EXPECT_GT(tally->frames, 0);
  // Play changes what the template set.
  tally->start = 99;
  first->set_name("Renamed");
  first->set_tag("Other");
  arm->transform().set_localPosition(Vec3(3, 3, 3));
  arm->SetActive(false);

  engine_->Destroy(first);
  EXPECT_FALSE(oldRoot);
  Frames(1);
  EXPECT_EQ(Idle(), 1u);
  Journal().clear();

  Object* second = Piece();
  ASSERT_EQ(second, first);  // the parked memory, not a new build
  EXPECT_EQ(Idle(), 0u);
  EXPECT_EQ(Kept(), 1u);
  // A handle to the old instance stays dead; the new one lives.
  EXPECT_FALSE(oldRoot);
  EXPECT_FALSE(oldArm);
  EXPECT_FALSE(oldTally);
  EXPECT_TRUE(Ref<Object>(second));
  EXPECT_NE(Ref<Object>(second), oldRoot);
  // As the template made it.
  Tally* again = second->GetComponent<Tally>();
  EXPECT_EQ(again->start, 5);
  EXPECT_EQ(again->frames, 0);
  EXPECT_EQ(second->name(), "Piece");
  EXPECT_EQ(second->tag(), "Prop");
  EXPECT_EQ(second->transform().position(), Vec3(0, 5, 0));
  Object* newArm = again->partner.get();
  ASSERT_NE(newArm, nullptr);
  EXPECT_EQ(&newArm->transform(), second->transform().Find("Arm"));
  EXPECT_TRUE(newArm->activeInHierarchy());
  EXPECT_EQ(newArm->transform().localPosition(), Vec3(0, 1, 0));
  EXPECT_EQ(engine_->FindWithTag("Prop"), second);
  // Created and started again, in the frame lists again.
  EXPECT_THAT(Journal(), ElementsAre("arm.create"));
  Steps(1);
  EXPECT_THAT(Journal(), ElementsAre("arm.create", "arm.start", "arm.frame"));
  EXPECT_EQ(again->frames, 1);
  // Its body is a new one: it falls exactly as the first did.
  Steps(29);
  EXPECT_EQ(second->transform().position().y, fallen);
}

// What play changed in an instance's shape is not reused: it is freed and a new one is built.
TEST_F(TemplatePoolTest, AnInstanceWhoseShapeChangedIsFreed) {
  const struct {
    const char* change;
    std::function<void(Engine&, Object& root, Object& arm)> apply;
  } cases[] = {
      {"a component added", [](Engine&, Object& root, Object&) { root.AddComponent<testing::Idle>(); }},
      {"a component removed", [](Engine& e, Object& root, Object&) { e.Destroy(root.GetComponent<Tally>()); }},
      {"an object added", [](Engine& e, Object& root, Object&) { e.CreateObject("Stuck", &root.transform()); }},
      {"a part moved out", [](Engine&, Object&, Object& arm) { arm.transform().SetParent(nullptr); }},
      {"kept across loads", [](Engine& e, Object& root, Object&) { e.KeepAcrossLoads(root); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    Object* root = Piece();
    ASSERT_NE(root, nullptr);
    c.apply(*engine_, *root, *root->GetComponent<Tally>()->partner.get());
    Frames(1);
    engine_->Destroy(root);
    Frames(1);
    EXPECT_EQ(Idle(), 0u);
    EXPECT_EQ(Kept(), 0u);
    Object* fresh = Piece();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->GetComponent<Tally>()->start, 5);
    EXPECT_NE(fresh->transform().Find("Arm"), nullptr);
    engine_->Destroy(fresh);
    Frames(1);
    EXPECT_EQ(Idle(), 1u);
    engine_->templatePool().Clear();
  }
}

// A part destroyed on its own (a variant not chosen) comes back with the rest.
TEST_F(TemplatePoolTest, APartDestroyedAloneComesBackWithTheInstance) {
  Object* root = Piece();
  engine_->Destroy(root->GetComponent<Tally>()->partner.get());
  Frames(1);
  EXPECT_EQ(root->transform().childCount(), 0u);
  engine_->Destroy(root);
  Frames(1);
  ASSERT_EQ(Idle(), 1u);
  Journal().clear();
  Object* again = Piece();
  ASSERT_EQ(again, root);
  ASSERT_NE(again->transform().Find("Arm"), nullptr);
  EXPECT_EQ(again->GetComponent<Tally>()->partner.get(), &again->transform().Find("Arm")->object());
  EXPECT_THAT(Journal(), ElementsAre("arm.create"));
}

TEST_F(TemplatePoolTest, PreparedInstancesAreBuiltOnePerFrameAndCreatedOnlyWhenTaken) {
  engine_->PrepareInstances("Piece", 3);
  EXPECT_EQ(Kept(), 0u);
  Frames(1);
  EXPECT_EQ(Kept(), 1u);
  EXPECT_EQ(Idle(), 1u);
  Frames(5);
  EXPECT_EQ(Kept(), 3u);
  EXPECT_EQ(Idle(), 3u);
  EXPECT_TRUE(Journal().empty());  // nothing of a prepared instance was created
  EXPECT_EQ(engine_->FindWithTag("Prop"), nullptr);
  Object* taken = Piece();
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(Idle(), 2u);
  EXPECT_EQ(Kept(), 3u);
  EXPECT_THAT(Journal(), ElementsAre("arm.create"));
  EXPECT_EQ(taken->GetComponent<Tally>()->start, 5);
}

// A reload of the scene (a restart) reuses the pieces its last play left; another scene starts
// with none.
TEST_F(TemplatePoolTest, PoolsLastWhileTheSameSceneReloads) {
  Piece();
  Piece();
  engine_->PrepareInstances("Piece", 3);
  ASSERT_TRUE(engine_->LoadSceneNow("Field"));
  EXPECT_EQ(Idle(), 2u);
  Frames(1);
  EXPECT_EQ(Idle(), 3u);
  ASSERT_NE(Piece(), nullptr);
  EXPECT_EQ(Kept(), 3u);  // taken from the pool, not built
  EXPECT_EQ(Idle(), 2u);
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  EXPECT_EQ(Kept(), 0u);
  Frames(2);
  EXPECT_EQ(Kept(), 0u);  // what the last scene asked for goes with it
}

}  // namespace
}  // namespace flipstick::testing
