#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/mesh/mesh_shape.h"
#include "platform/physics/physics_system.h"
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

// Lists of its own that it fills as it starts, and a mesh shape with an outline from content.
class Gatherer : public Component {
 public:
  MeshShape shape;
  void OnStart() override {
    for (Transform* child : transform().children()) children_.push_back(&child->object());
  }
  const std::vector<Object*>& children() const { return children_; }
  static void Describe(TypeBuilder<Gatherer>& t) { t.Field("shape", &Gatherer::shape).KeepStorage(&Gatherer::children_); }

 private:
  std::vector<Object*> children_;
};

// Journals what is done ahead of play apart from what play does.
class Readied : public Component {
 public:
  void OnPrepare() override { Journal().push_back("readied.prepare"); }
  void OnCreate() override { Journal().push_back("readied.create"); }
  static void Describe(TypeBuilder<Readied>&) {}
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
    WriteTemplate("Gathering", R"({"name": "Gathering",
      "components": [{"type": "Gatherer", "shape": {"shape": "Extrusion", "outline": [[0, 0], [2, 0], [2, 1], [0, 1]]}}],
      "children": [{"name": "A"}, {"name": "B"}, {"name": "C"}]})");
    WriteTemplate("Ready", R"({"name": "Ready", "components": [{"type": "Readied"}]})");
    StartEngine();
    engine_->types().Register<Tally>("Tally");
    engine_->types().Register<Probe>("Probe");
    engine_->types().Register<Gatherer>("Gatherer");
    engine_->types().Register<Readied>("Readied");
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

// Play may hold more live at once than was asked for: a prepared pool left without an idle
// instance is refilled a piece per frame, while a pool nobody prepared is left alone.
TEST_F(TemplatePoolTest, APreparedPoolThatRunsDryGetsASpareInALaterFrame) {
  engine_->PrepareInstances("Piece", 1);
  Frames(2);
  ASSERT_EQ(Kept(), 1u);
  ASSERT_NE(Piece(), nullptr);
  EXPECT_EQ(Idle(), 0u);
  EXPECT_EQ(Kept(), 1u);
  Frames(1);
  EXPECT_EQ(Kept(), 2u);
  EXPECT_EQ(Idle(), 1u);
  Frames(3);
  EXPECT_EQ(Kept(), 2u);  // one spare, not more
  // Taken twice within a frame: the second is built there, and two spares follow.
  ASSERT_NE(Piece(), nullptr);
  ASSERT_NE(Piece(), nullptr);
  EXPECT_EQ(Kept(), 3u);
  Frames(3);
  EXPECT_EQ(Kept(), 4u);
  EXPECT_EQ(Idle(), 1u);

  ASSERT_NE(engine_->Instantiate("Ready", Vec3(0.0f), kIdentityRotation), nullptr);
  Frames(3);
  EXPECT_EQ(engine_->templatePool().instanceCount("Ready"), 1u);
  EXPECT_EQ(engine_->templatePool().idleCount("Ready"), 0u);
}

// What a first creation would build that play cannot change is done as an instance is prepared;
// the instance is created only when play takes it.
TEST_F(TemplatePoolTest, APreparedInstanceIsPreparedAheadAndCreatedWhenTaken) {
  ASSERT_NE(engine_->Instantiate("Ready", Vec3(0.0f), kIdentityRotation), nullptr);
  EXPECT_THAT(Journal(), ElementsAre("readied.create"));  // built in play: nothing ahead
  Journal().clear();
  engine_->PrepareInstances("Ready", 2);
  Frames(3);
  EXPECT_THAT(Journal(), ElementsAre("readied.prepare"));  // the one live counts
  ASSERT_NE(engine_->Instantiate("Ready", Vec3(0.0f), kIdentityRotation), nullptr);
  EXPECT_THAT(Journal(), ElementsAre("readied.prepare", "readied.create"));
}

// A revived component's lists, its own and its fields', come back empty in the storage the last
// one had: filling them again allocates nothing. Their contents are the template's, not play's.
TEST_F(TemplatePoolTest, ARevivedComponentKeepsTheStorageOfItsListsButNotTheirContents) {
  Object* first = engine_->Instantiate("Gathering", Vec3(0.0f), kIdentityRotation);
  ASSERT_NE(first, nullptr);
  Frames(1);
  Gatherer* gatherer = first->GetComponent<Gatherer>();
  ASSERT_EQ(gatherer->children().size(), 3u);
  const Object* const* gathered = gatherer->children().data();
  const Vec2* outline = gatherer->shape.outline.data();
  gatherer->shape.outline.assign(4, Vec2(9.0f));  // play changes the field, in place
  engine_->Destroy(first);
  Frames(1);

  Object* again = engine_->Instantiate("Gathering", Vec3(0.0f), kIdentityRotation);
  ASSERT_EQ(again, first);
  Gatherer* revived = again->GetComponent<Gatherer>();
  EXPECT_TRUE(revived->children().empty());
  EXPECT_EQ(revived->shape.outline, (std::vector<Vec2>{{0, 0}, {2, 0}, {2, 1}, {0, 1}}));
  EXPECT_EQ(revived->shape.outline.data(), outline);
  Frames(1);
  ASSERT_EQ(revived->children().size(), 3u);
  EXPECT_EQ(revived->children().data(), gathered);
  EXPECT_EQ(revived->children()[0], &again->transform().Find("A")->object());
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

// A prepared piece brings a physics record for its body and its collider, so taking it in play
// makes none; records beyond what a scene held go at the next load, however many scenes prepare.
TEST_F(TemplatePoolTest, PreparedPiecesKeepPhysicsRecordsReadyWithoutPilingThemUp) {
  const PhysicsSystem& physics = *engine_->system<PhysicsSystem>();
  const auto [bodies, colliders] = physics.spareRecords();
  engine_->PrepareInstances("Piece", 3);
  Frames(4);
  ASSERT_EQ(Idle(), 3u);
  EXPECT_EQ(physics.spareRecords().bodies, bodies + 3);
  EXPECT_EQ(physics.spareRecords().colliders, colliders + 3);
  for (int i = 0; i < 3; ++i) ASSERT_NE(Piece(), nullptr);
  Steps(1);  // the pool, run dry, gets a spare piece: one record of each for it
  EXPECT_EQ(physics.spareRecords().bodies, bodies + 1);
  EXPECT_EQ(physics.spareRecords().colliders, colliders + 1);

  std::vector<size_t> spare;
  for (int round = 0; round < 6; ++round) {
    ASSERT_TRUE(engine_->LoadSceneNow(round % 2 ? "Field" : "Other"));
    engine_->PrepareInstances("Piece", 3);
    Frames(4);
    for (int i = 0; i < 2; ++i) ASSERT_NE(Piece(), nullptr);
    Steps(1);
    spare.push_back(physics.spareRecords().bodies);
    EXPECT_EQ(physics.spareRecords().colliders, spare.back());
  }
  for (size_t round = 2; round < spare.size(); ++round) EXPECT_LE(spare[round], spare[1]) << "round " << round;
}

}  // namespace
}  // namespace flipstick::testing
