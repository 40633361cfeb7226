// The swipe reader: threshold, direction rule, latches and the idle marker at pixel (0, 0).
#include <gtest/gtest.h>

#include "support/engine_fixture.h"
#include "profile/swipe.h"

namespace flipstick::testing {
namespace {

class SwipeTest : public EngineTest {
 protected:
  void SetUp() override {
    WriteBuildList({"Menu"});
    WriteScene("Menu", R"({"objects": [{"name": "Reader", "components": [{"type": "Swipe"}]}]})");
    StartEngine();
    ASSERT_TRUE(engine_->LoadSceneNow("Menu"));
    swipe_ = engine_->Find("Reader")->GetComponent<Swipe>();
  }
  // Runs one frame for each event, so the reader's flags can be checked as they stand right after
  // it.
  void Pointer(PointerPhase phase, Vec2 at) {
    engine_->input().QueuePointer(phase, at);
    Frames(1);
  }
  Swipe* swipe_ = nullptr;
};

TEST_F(SwipeTest, SetUpLowersTheThreshold) {
  // SetUp loads the scene without running a frame, so the values are read after the component has
  // had its first one.
  Frames(1);
  EXPECT_FLOAT_EQ(swipe_->maxDistanceSwipe, 15.0f);
  EXPECT_TRUE(swipe_->dragReportable);
}

TEST_F(SwipeTest, ThresholdAndDirection) {
  struct Case {
    Vec2 delta;
    bool reported;
    bool left, right, up, down;
  };
  // The limit must be passed, not just reached: 15 pixels report nothing and 15.01 do. Vertical
  // wins unless the horizontal part is larger, so (20, 20) counts as up.
  const Case cases[] = {
      {{15.0f, 0.0f}, false, false, false, false, false},
      {{-15.01f, 0.0f}, true, true, false, false, false},
      {{15.01f, 0.0f}, true, false, true, false, false},
      {{20.0f, 20.0f}, true, false, false, true, false},    // a tie goes vertical
      {{-20.0f, -20.0f}, true, false, false, false, true},
      {{0.0f, 16.0f}, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    const Vec2 from{500, 700};
    Pointer(PointerPhase::Down, from);
    EXPECT_TRUE(swipe_->tap);
    EXPECT_FALSE(swipe_->swipeLeft || swipe_->swipeRight || swipe_->swipeUp || swipe_->swipeDown);
    Pointer(PointerPhase::Move, from + c.delta);
    EXPECT_FALSE(swipe_->tap);
    EXPECT_EQ(swipe_->dragReported, c.reported) << c.delta.x << "," << c.delta.y;
    EXPECT_EQ(swipe_->swipeLeft, c.left);
    EXPECT_EQ(swipe_->swipeRight, c.right);
    EXPECT_EQ(swipe_->swipeUp, c.up);
    EXPECT_EQ(swipe_->swipeDown, c.down);
    EXPECT_EQ(swipe_->latchedLeft, c.left);
    EXPECT_EQ(swipe_->latchedRight, c.right);
    // The release raises the direction again from the last held delta and clears the latches.
    Pointer(PointerPhase::Up, from + c.delta);
    EXPECT_EQ(swipe_->swipeLeft, c.left);
    EXPECT_EQ(swipe_->swipeUp, c.up);
    EXPECT_FALSE(swipe_->latchedLeft || swipe_->latchedRight || swipe_->isDragging);
    EXPECT_EQ(swipe_->startTouch, Vec2(0.0f));
    // Direction flags last one frame. Running an idle one clears those of the release, and the
    // next case starts from a reader at rest.
    Frames(1);
    EXPECT_FALSE(swipe_->swipeLeft || swipe_->swipeRight || swipe_->swipeUp || swipe_->swipeDown);
  }
}

TEST_F(SwipeTest, OneReportPerDrag) {
  Pointer(PointerPhase::Down, {500, 700});
  Pointer(PointerPhase::Move, {470, 700});
  EXPECT_TRUE(swipe_->swipeLeft);
  // Clearing the latch by hand makes the later check mean something: the moves to +60 and -80
  // pixels are past the threshold too, and neither may set a latch or flag again. The release then
  // raises left from the last delta, 420 - 500 = -80.
  swipe_->latchedLeft = false;  // the consumer acted
  Pointer(PointerPhase::Move, {560, 700});
  Pointer(PointerPhase::Move, {420, 700});
  EXPECT_FALSE(swipe_->swipeLeft || swipe_->swipeRight);
  EXPECT_FALSE(swipe_->latchedLeft || swipe_->latchedRight);
  Pointer(PointerPhase::Up, {420, 700});
  EXPECT_TRUE(swipe_->swipeLeft);
}

TEST_F(SwipeTest, APressAtTheOriginIsNoDrag) {
  Pointer(PointerPhase::Down, {0, 0});
  // A start at (0, 0) reads as no touch at all, so even 200 pixels of movement give no delta, and
  // the release has nothing to report.
  Pointer(PointerPhase::Move, {200, 0});
  EXPECT_FALSE(swipe_->swipeRight);
  EXPECT_EQ(swipe_->swipeDelta, Vec2(0.0f));
  Pointer(PointerPhase::Up, {200, 0});
  EXPECT_FALSE(swipe_->swipeRight);
}

}  // namespace
}  // namespace flipstick::testing
