#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "platform/scene/probe.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

class FrameLoopTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({});
    StartEngine();
    Journal().clear();
  }
  Probe* MakeProbe(const std::string& label, Transform* parent = nullptr) {
    Object& o = engine_->CreateObject(label, parent);
    auto probe = std::make_unique<Probe>();
    probe->label = label;
    return static_cast<Probe*>(o.AddComponent(std::move(probe)));
  }
};

TEST_F(FrameLoopTest, StepsRunInFrameOrderAndCreationOrder) {
  MakeProbe("a")->logSteps = true;
  MakeProbe("b")->logSteps = true;
  EXPECT_THAT(Journal(), ElementsAre("a.create", "b.create"));
  Journal().clear();
  engine_->RunFrame(0.02f);  // exactly one physics step is due
  // Starts come after the physics phase, so components created between frames get no
  // physics step before their first frame.
  EXPECT_THAT(Journal(), ElementsAre("a.start", "b.start", "a.frame", "b.frame"));
  Journal().clear();
  engine_->RunFrame(0.02f);
  EXPECT_THAT(Journal(), ElementsAre("a.step", "b.step", "a.frame", "b.frame"));
  Journal().clear();
  engine_->RunFrame(0.01f);  // half a step: no physics this frame
  engine_->RunFrame(0.01f);  // the accumulator completes one
  EXPECT_THAT(Journal(), ElementsAre("a.frame", "b.frame", "a.step", "b.step", "a.frame", "b.frame"));
}

TEST_F(FrameLoopTest, ObjectCreatedMidFrameStartsBeforeItsFirstFrameNextFrame) {
  Probe* a = MakeProbe("a");
  bool made = false;
  a->onFrame = [&](Probe&) {
    if (made) return;
    made = true;
    MakeProbe("late");
  };
  Journal().clear();
  Frames(1);
  EXPECT_THAT(Journal(), ElementsAre("a.start", "a.frame", "late.create"));
  Journal().clear();
  Frames(1);
  EXPECT_THAT(Journal(), ElementsAre("late.start", "a.frame", "late.frame"));
}

TEST_F(FrameLoopTest, InactiveObjectsAreCreatedAndStartedWhenActivated) {
  Object& parent = engine_->CreateObject("parent");
  parent.SetActive(false);
  MakeProbe("child", &parent.transform());
  Frames(2);
  EXPECT_TRUE(Journal().empty());
  parent.SetActive(true);
  EXPECT_THAT(Journal(), ElementsAre("child.create"));
  Frames(1);
  EXPECT_THAT(Journal(), ElementsAre("child.create", "child.start", "child.frame"));
  Journal().clear();
  parent.SetActive(false);
  Frames(1);
  EXPECT_TRUE(Journal().empty());
}

TEST_F(FrameLoopTest, DestroyIsImmediateForLookupsAndWeakReferences) {
  Probe* a = MakeProbe("a");
  Probe* b = MakeProbe("b", &a->transform());
  Ref<Probe> refA(a);
  Ref<Object> refB(&b->object());
  Frames(1);
  Journal().clear();
  a->onFrame = [&](Probe& self) { self.engine().Destroy(&self.object()); };
  Frames(1);
  // The child goes with its parent, children first; both read absent at once.
  EXPECT_THAT(Journal(), ElementsAre("a.frame", "b.destroy", "a.destroy"));
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refB);
  EXPECT_EQ(engine_->Find("a"), nullptr);
  // A new object reusing the freed slots does not revive the old references.
  MakeProbe("c");
  EXPECT_FALSE(refA);
  EXPECT_FALSE(refB);
  Journal().clear();
  Frames(1);
  EXPECT_THAT(Journal(), ElementsAre("c.start", "c.frame"));
}

TEST_F(FrameLoopTest, DelayedDestroyFollowsScaledTime) {
  Probe* a = MakeProbe("a");
  Ref<Object> ref(&a->object());
  engine_->Destroy(&a->object(), 0.5f);
  Frames(20, 0.02f);  // 0.4 s
  EXPECT_TRUE(ref);
  engine_->clock().set_timeScale(0.0f);
  Frames(50, 0.02f);  // paused: no game time passes
  EXPECT_TRUE(ref);
  engine_->clock().set_timeScale(1.0f);
  Frames(5, 0.02f);
  EXPECT_TRUE(ref);  // 0.5 s exactly is the first frame at or past the delay
  Frames(1, 0.02f);
  EXPECT_FALSE(ref);
}

TEST_F(FrameLoopTest, ComponentsWithoutPerFrameWorkAreDroppedFromTheLoop) {
  Object& o = engine_->CreateObject("idle");
  o.AddComponent<Idle>();
  MakeProbe("a");
  Frames(3);
  // Still works after the idle component left the lists, including a destroy of it.
  engine_->Destroy(o.GetComponent<Idle>());
  EXPECT_EQ(o.GetComponent<Idle>(), nullptr);
  Journal().clear();
  Frames(1);
  EXPECT_THAT(Journal(), ElementsAre("a.frame"));
}

TEST_F(FrameLoopTest, TimeScaleZeroStopsPhysicsButNotFrames) {
  MakeProbe("a");
  Frames(1, 0.02f);
  engine_->clock().set_timeScale(0.0f);
  Journal().clear();
  Frames(3, 0.02f);
  EXPECT_THAT(Journal(), ElementsAre("a.frame", "a.frame", "a.frame"));
  EXPECT_FLOAT_EQ(engine_->clock().delta(), 0.0f);
  EXPECT_FLOAT_EQ(engine_->clock().unscaledDelta(), 0.02f);
}

TEST_F(FrameLoopTest, ClockBoundsLongFramesAndCountsTimeSinceLoad) {
  MakeProbe("a")->logSteps = true;
  Frames(1, 0.02f);
  Journal().clear();
  Frames(1, 5.0f);  // a five-second stall plays as a third of a second
  EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "a.step"), 16);
  EXPECT_NEAR(engine_->clock().timeSinceSceneLoad(), 0.02f + 1.0f / 3.0f, 1e-5f);
}

TEST(InputTest, EdgesLastOneFrameAndDownUpInOneFrameCountsBoth) {
  Input input;
  input.QueuePointer(PointerPhase::Down, {10, 20});
  input.QueuePointer(PointerPhase::Up, {30, 40});
  input.BeginFrame();
  EXPECT_TRUE(input.PointerWentDown());
  EXPECT_TRUE(input.PointerReleased());
  EXPECT_FALSE(input.PointerHeld());
  EXPECT_EQ(input.PointerPosition(), Vec2(30, 40));
  input.BeginFrame();
  EXPECT_FALSE(input.PointerWentDown());
  EXPECT_FALSE(input.PointerReleased());
  input.QueuePointer(PointerPhase::Down, {1, 1});
  input.BeginFrame();
  input.QueuePointer(PointerPhase::Move, {5, 6});
  input.QueueBack();
  input.BeginFrame();
  EXPECT_TRUE(input.PointerHeld());
  EXPECT_FALSE(input.PointerWentDown());
  EXPECT_TRUE(input.BackPressed());
  EXPECT_EQ(input.PointerPosition(), Vec2(5, 6));
  input.BeginFrame();
  EXPECT_FALSE(input.BackPressed());
}

TEST(ClockTest, LocalTimeOverrideAdvancesWithUnscaledTime) {
  Clock clock;
  clock.OverrideLocalTime(23 * 3600 + 59 * 60 + 58);
  clock.set_timeScale(0.0f);
  for (int i = 0; i < 150; ++i) clock.BeginFrame(0.02f);  // 3 s unscaled
  const LocalTime t = clock.localTime();
  EXPECT_EQ(t.hour, 0);  // wraps past midnight
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 1);
}

}  // namespace
}  // namespace flipstick::testing
