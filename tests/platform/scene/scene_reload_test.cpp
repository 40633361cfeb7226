// A scene kept ready to load again (Engine::PrepareReload): the copy built over frames is what a
// fresh load builds, object for object and field for field, created in the same order.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/random.h"
#include "platform/content/component_types.h"
#include "platform/physics/physics_system.h"
#include "platform/scene/probe.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

// References to objects and components of its own scene, forward and back.
class Linked : public Component {
 public:
  Ref<Object> target;
  Ref<Probe> probe;
  std::vector<int> values;
  static void Describe(TypeBuilder<Linked>& t) {
    t.Field("target", &Linked::target).Field("probe", &Linked::probe).Field("values", &Linked::values);
  }
};

std::string Text(const Vec3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.9g %.9g %.9g)", v.x, v.y, v.z);
  return text;
}

// Every object of the active scene in creation order: its path, tag, activity, local pose, and
// each component's type, enabled flag and every field as its content would read.
std::vector<std::string> SceneAsBuilt(Engine& engine) {
  std::vector<std::string> lines;
  engine.activeScene().ForEachObject([&](Object& o) {
    std::string line = o.path() + " tag=" + o.tag() + (o.activeSelf() ? "" : " inactive") + " at " +
                       Text(o.transform().localPosition()) + Text(o.transform().localEulerAngles()) +
                       Text(o.transform().localScale());
    for (const auto& c : o.components()) {
      const TypeInfo* type = engine.types().Of(*c);
      line += " [" + (type ? type->name : std::string("?")) + (c->enabled() ? "" : " disabled");
      if (type)
        for (const FieldInfo& field : type->fields) line += " " + field.name + "=" + field.encode(*c).dump();
      line += "]";
    }
    lines.push_back(line);
  });
  return lines;
}

std::vector<std::string> Creations() {
  std::vector<std::string> created;
  for (const std::string& entry : Journal())
    if (entry.ends_with(".create") || entry.ends_with(".start")) created.push_back(entry);
  return created;
}

class SceneReloadTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Field", "Other"});
    WriteTemplate("Crate", R"({"name": "Crate", "tag": "Prop", "components": [{"type": "Probe", "label": "crate"}],
      "children": [{"name": "Lid", "position": [0, 1, 0]}]})");
    WriteScene("Field", R"({"environment": {"clearColor": "#102030"}, "objects": [
      {"name": "Early", "components": [{"type": "Linked", "target": "Late/Inner", "probe": "Late/Inner", "values": [3, 1, 2]}]},
      {"name": "Late", "tag": "Player", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
       "components": [{"type": "Probe", "label": "late"}, {"type": "BoxCollider", "size": [1, 2, 1]}],
       "children": [
         {"name": "Inner", "components": [{"type": "Probe", "label": "inner"},
                                          {"type": "Linked", "target": "Early", "probe": "Late", "enabled": false}]},
         {"name": "Sleeping", "active": false, "components": [{"type": "Probe", "label": "sleeping"}]}]},
      {"template": "Crate", "name": "Box", "position": [4, 0, 0]},
      {"name": "Last", "components": [{"type": "Probe", "label": "last"}]}]})");
    WriteScene("Other", R"({"objects": [{"name": "Sky"}]})");
    Register(StartEngine());
  }
  static void Register(Engine& engine) {
    engine.types().Register<Probe>("Probe");
    engine.types().Register<Linked>("Linked");
  }
  // Frames until the copy is ready; false if it never is.
  bool FramesUntilReloadReady() {
    for (int i = 0; i < 200 && !engine_->reloadReady(); ++i) Frames(1);
    return engine_->reloadReady();
  }
};

TEST_F(SceneReloadTest, AReloadSwapsInACopyThatIsWhatAFreshLoadBuilds) {
  ASSERT_TRUE(engine_->LoadSceneNow("Field"));
  engine_->PrepareReload();
  Frames(1);  // the scene's own starts
  Journal().clear();
  const uint64_t stepsBefore = engine_->buildCounts().reloadSteps;
  ASSERT_TRUE(FramesUntilReloadReady());
  EXPECT_GT(engine_->buildCounts().reloadSteps - stepsBefore, 2u) << "built a step per frame";
  EXPECT_THAT(Creations(), ::testing::IsEmpty()) << "the copy waits uncreated";
  EXPECT_EQ(engine_->Find("Early")->GetComponent<Linked>()->target.get(), engine_->Find("Late/Inner"));
  const Object* oldInner = engine_->Find("Late/Inner");

  Journal().clear();
  engine_->LoadScene("Field");
  Frames(2);  // loaded at the end of the first, started in the second
  EXPECT_FALSE(engine_->reloadReady()) << "the copy is used up, and nothing asked for another";
  const std::vector<std::string> reloaded = SceneAsBuilt(*engine_);
  const std::vector<std::string> reloadedCreations = Creations();
  const Json environment = engine_->activeScene().environment();
  // The copy's references point into itself, not into the scene it replaced.
  Linked* early = engine_->Find("Early")->GetComponent<Linked>();
  EXPECT_EQ(early->target.get(), engine_->Find("Late/Inner"));
  EXPECT_NE(early->target.get(), oldInner);
  EXPECT_EQ(early->probe.get(), engine_->Find("Late/Inner")->GetComponent<Probe>());

  Register(StartEngine());
  Journal().clear();
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  engine_->LoadScene("Field");
  Frames(2);
  EXPECT_EQ(reloaded, SceneAsBuilt(*engine_));
  EXPECT_EQ(reloadedCreations, Creations());
  EXPECT_THAT(reloadedCreations, ::testing::ElementsAre("late.create", "inner.create", "crate.create", "last.create",
                                                        "late.start", "inner.start", "crate.start", "last.start"));
  EXPECT_EQ(environment, engine_->activeScene().environment());
}

TEST_F(SceneReloadTest, TheCopyWaitsForThePlaysFirstFramesAndGoesWithAnyOtherLoad) {
  ASSERT_TRUE(engine_->LoadSceneNow("Field"));
  engine_->PrepareReload();
  Frames(20);
  EXPECT_EQ(engine_->buildCounts().reloadSteps, 0u) << "not in the first frames of play";
  ASSERT_TRUE(FramesUntilReloadReady());
  ASSERT_TRUE(engine_->LoadSceneNow("Other"));
  EXPECT_FALSE(engine_->reloadReady());
  // Not asked again: the next scene is built afresh and no copy follows.
  ASSERT_TRUE(engine_->LoadSceneNow("Field"));
  Frames(100);
  EXPECT_FALSE(engine_->reloadReady());
  EXPECT_NE(engine_->Find("Late/Inner"), nullptr);
}

// The shipped racing scene, seeded: a restart through the copy (the match asks for it) plays on
// exactly as a fresh load of the scene.
TEST(ShippedSceneReloadTest, ARestartPlaysAsAFreshLoad) {
  auto play = [](bool throughCopy) {
    Engine engine(EngineConfig{ShippedContentDir(), Vec2(1080, 2340), Preferences::InMemory()});
    RegisterAllTypesForTests(engine.types());
    InstallPhysics(engine);
    engine.prefs().SetString("OfflineMode", "EndlessMode");
    EXPECT_TRUE(engine.LoadSceneNow("Gameplay1"));
    // The same frames before the restart on both sides, so the clocks agree.
    for (int i = 0; i < 300; ++i) engine.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(engine.reloadReady());
    if (!throughCopy) EXPECT_TRUE(engine.LoadSceneNow("PhysicsLab"));  // drops the copy
    EXPECT_EQ(engine.reloadReady(), throughCopy);
    Random::Seed(7);
    EXPECT_TRUE(engine.LoadSceneNow("Gameplay1"));
    std::vector<std::string> frames;
    for (int i = 0; i < 180; ++i) {
      engine.RunFrame(1.0f / 60.0f);
      if (i == 0 || i == 179) {
        const std::vector<std::string> scene = SceneAsBuilt(engine);
        frames.insert(frames.end(), scene.begin(), scene.end());
      }
    }
    frames.push_back("draw " + std::to_string(Random::Range(0, 1 << 30)));
    return frames;
  };
  const std::vector<std::string> restarted = play(true);
  const std::vector<std::string> fresh = play(false);
  EXPECT_EQ(restarted.size(), fresh.size());
  for (size_t i = 0; i < std::min(fresh.size(), restarted.size()); ++i) EXPECT_EQ(restarted[i], fresh[i]) << i;
}

}  // namespace
}  // namespace flipstick::testing
