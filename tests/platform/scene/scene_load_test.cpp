/*
 * Checks when a scene load takes effect, what survives it and what a failed one leaves behind. Two
 * small scenes have objects of the same names but different labels, so a test can tell which scene
 * an object came from. Probes write their calls to a journal shared by the whole process, and
 * tests clear it just before the part they check. LoadSceneNow switches within the call, while
 * LoadScene only records a request that the next frame carries out at its end.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "platform/scene/probe.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

class SceneLoadTest : public EngineTest {
 protected:
  void SetUp() override {
    // The order of this list gives the build indices: First is 0 and Second is 1.
    WriteBuildList({"First", "Second"});
    WriteScene("First", R"({"objects": [
      {"name": "Manager", "components": [{"type": "RunWide", "label": "first"}]},
      {"name": "Local", "components": [{"type": "Probe", "label": "local1"}]}]})");
    WriteScene("Second", R"({"objects": [
      {"name": "Manager", "components": [{"type": "RunWide", "label": "second"}]},
      {"name": "Local", "components": [{"type": "Probe", "label": "local2"}]}]})");
    StartEngine();
    engine_->types().Register<Probe>("Probe");
    engine_->types().Register<RunWide>("RunWide");
    Journal().clear();
  }
};

TEST_F(SceneLoadTest, LoadTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(engine_->LoadSceneNow("First"));
  EXPECT_EQ(engine_->activeScene().buildIndex(), 0);
  Frames(1);
  Journal().clear();
  EXPECT_TRUE(engine_->LoadScene("Second"));
  EXPECT_EQ(engine_->activeScene().name(), "First");
  Frames(1);
  // The old scene still ran its frame; then it was destroyed and the new one created.
  EXPECT_THAT(Journal(), ElementsAre("local1.frame", "local1.destroy", "local2.create"));
  EXPECT_EQ(engine_->activeScene().name(), "Second");
  EXPECT_EQ(engine_->activeScene().buildIndex(), 1);
  // The switch comes after the frame's clock update, so the new scene starts from zero and not
  // from one frame's length.
  EXPECT_FLOAT_EQ(engine_->clock().timeSinceSceneLoad(), 0.0f);
}

TEST_F(SceneLoadTest, FirstRunWideInstanceIsKeptAndLaterCopiesRemoved) {
  ASSERT_TRUE(engine_->LoadSceneNow("First"));
  RunWide* first = RunWide::Instance();
  ASSERT_NE(first, nullptr);
  Ref<RunWide> ref(first);
  engine_->LoadScene("Second");
  // The first frame ends with the load; the second runs with the new scene in place.
  Frames(2);
  EXPECT_TRUE(ref);
  EXPECT_EQ(RunWide::Instance(), first);
  EXPECT_EQ(first->label, "first");
  std::vector<RunWide*> all;
  engine_->FindObjectsOfType(all);
  // The second scene's copy fails to claim the instance in OnCreate and destroys its own object,
  // so one remains.
  EXPECT_EQ(all.size(), 1u);
  // The kept object is found by path, beside the new scene's own objects.
  EXPECT_EQ(engine_->Find("Manager"), &first->object());
  EXPECT_NE(engine_->Find("Local"), nullptr);
}

TEST_F(SceneLoadTest, UnknownOrBrokenScenesChangeNothing) {
  ASSERT_TRUE(engine_->LoadSceneNow("First"));
  EXPECT_FALSE(engine_->LoadScene("Nowhere"));
  // A refused name must not leave a request behind for the next frame to act on.
  EXPECT_FALSE(engine_->pendingScene().has_value());
  WriteScene("Second", R"({"objects": [{"name": "X", "components": [{"type": "NoSuchType"}]}]})");
  EngineTest::StartEngine();  // fresh engine so the broken file is read anew
  engine_->types().Register<Probe>("Probe");
  engine_->types().Register<RunWide>("RunWide");
  ASSERT_TRUE(engine_->LoadSceneNow("First"));
  // The name is in the build list, so this fails on the unregistered component type. The failure
  // has to come before First is torn down, as the next checks show.
  EXPECT_FALSE(engine_->LoadSceneNow("Second"));
  EXPECT_EQ(engine_->activeScene().name(), "First");
  EXPECT_NE(engine_->Find("Local"), nullptr);
}

}  // namespace
}  // namespace flipstick::testing
