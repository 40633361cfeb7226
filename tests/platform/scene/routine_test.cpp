#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "platform/scene/probe.h"
#include "support/engine_fixture.h"

namespace flipstick::testing {
namespace {

using ::testing::ElementsAre;

class Owner : public Component {
 public:
  void OnPhysicsStep() override { Journal().push_back("step"); }
};

Routine Waiting(std::string label, int kind, float seconds) {
  Journal().push_back(label + ".begin");
  switch (kind) {
    case 0: co_await WaitSeconds{seconds}; break;
    case 1: co_await WaitUnscaled{seconds}; break;
    case 2: co_await NextFrame{}; break;
    case 3: co_await NextPhysicsStep{}; break;
  }
  Journal().push_back(label + ".end");
}

class RoutineTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({});
    StartEngine();
    owner_ = engine_->CreateObject("owner").AddComponent<Owner>();
    Frames(1, 0.02f);  // exactly one step: the accumulator is empty afterwards
    Journal().clear();
  }
  // Frames of 0.1 s until `label.end` shows; returns the frame count, or -1 after `limit`.
  int FramesUntil(const std::string& label, int limit = 100) {
    for (int i = 1; i <= limit; ++i) {
      Frames(1, 0.1f);
      if (std::find(Journal().begin(), Journal().end(), label + ".end") != Journal().end()) return i;
    }
    return -1;
  }
  Owner* owner_;
};

TEST_F(RoutineTest, RunsAtOnceToTheFirstWait) {
  owner_->StartRoutine(Waiting("r", 2, 0));
  EXPECT_THAT(Journal(), ElementsAre("r.begin"));
  EXPECT_EQ(FramesUntil("r"), 1);
}

TEST_F(RoutineTest, WaitsUnderTimeScales) {
  struct Case { int kind; float scale; int frames; };
  // Frames are 0.1 s: scaled waits of 0.35 s take four frames at scale 1 and never end at 0;
  // unscaled waits ignore the scale.
  const Case cases[] = {{0, 1.0f, 4}, {0, 0.5f, 7}, {1, 0.0f, 4}, {1, 1.0f, 4}, {0, 0.0f, -1}};
  int n = 0;
  for (const auto& c : cases) {
    engine_->clock().set_timeScale(c.scale);
    const std::string label = "r" + std::to_string(n++);
    owner_->StartRoutine(Waiting(label, c.kind, 0.35f));
    EXPECT_EQ(FramesUntil(label, 20), c.frames) << "kind " << c.kind << " at scale " << c.scale;
  }
  engine_->clock().set_timeScale(1.0f);
  EXPECT_EQ(engine_->routines().running(), 1u);  // the one held at scale 0 still waits
}

TEST_F(RoutineTest, PhysicsStepWaitResumesRightAfterTheStep) {
  owner_->StartRoutine(Waiting("r", 3, 0));
  Journal().clear();
  engine_->RunFrame(0.01f);  // no step due: still waiting
  EXPECT_TRUE(Journal().empty());
  engine_->RunFrame(0.01f);
  EXPECT_THAT(Journal(), ElementsAre("step", "r.end"));
}

TEST_F(RoutineTest, EndsWithItsOwner) {
  owner_->StartRoutine(Waiting("kept", 2, 0));
  owner_->StartRoutine(Waiting("gone", 0, 0.2f));
  owner_->StartRoutine(Waiting("stopped", 0, 0.2f));
  EXPECT_EQ(FramesUntil("kept"), 1);
  // Deactivating the owner's object ends its routines; so does destroying it.
  owner_->object().SetActive(false);
  owner_->object().SetActive(true);
  EXPECT_EQ(FramesUntil("gone", 5), -1);
  const RoutineId id = owner_->StartRoutine(Waiting("stop", 0, 0.2f));
  owner_->StopRoutine(id);
  EXPECT_EQ(FramesUntil("stop", 5), -1);
  owner_->StartRoutine(Waiting("destroyed", 0, 0.2f));
  engine_->Destroy(&owner_->object());
  EXPECT_EQ(FramesUntil("destroyed", 5), -1);
  EXPECT_EQ(engine_->routines().running(), 0u);
}

Routine DestroysItsOwner(Component& owner) {
  co_await NextFrame{};
  owner.engine().Destroy(&owner.object());
  Journal().push_back("after destroy");  // the frame stays valid until the routine yields
  co_await NextFrame{};
  Journal().push_back("never");
}

TEST_F(RoutineTest, ARoutineMayDestroyItsOwnObject) {
  owner_->StartRoutine(DestroysItsOwner(*owner_));
  Frames(3, 0.01f);  // the first frame has no physics step; the owner is gone before the next
  EXPECT_THAT(Journal(), ElementsAre("after destroy"));
  EXPECT_EQ(engine_->routines().running(), 0u);
}

}  // namespace
}  // namespace flipstick::testing
