#pragma once
// Reads the primary pointer into one-frame gesture flags (tap, swipe left/right/up/down) and two
// latched events (left, right) that the consumer clears once it has acted on them. The skin
// carousel of the menu browses with it; the thrown object measures its own swipe.
#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/scene/component.h"

namespace flipstick {

class Swipe : public Component {
 public:
  bool tap = false;
  bool swipeLeft = false, swipeRight = false, swipeUp = false, swipeDown = false;
  bool isDragging = false;
  Vec2 startTouch{0.0f};  // zero: no drag in progress
  Vec2 swipeDelta{0.0f};
  float maxDistanceSwipe = 30.0f;  // pixels; set-up makes it 15
  bool dragReported = false;
  bool latchedLeft = false, latchedRight = false;  // latched; the consumer clears them
  bool dragReportable = false;

  bool Tap() const { return tap; }
  Vec2 SwipeDelta() const { return swipeDelta; }
  bool SwipeLeft() const { return swipeLeft; }
  bool SwipeRight() const { return swipeRight; }
  bool SwipeUp() const { return swipeUp; }
  bool SwipeDown() const { return swipeDown; }
  bool IsDragging() const { return isDragging; }

  void Reset();
  void OnStart() override;
  void OnFrame() override;
  static void Describe(TypeBuilder<Swipe>& t);

 private:
  enum class Direction { Left, Right, Up, Down };
  static Direction DirectionOf(Vec2 delta);
  void RaiseFlag(Direction d);
};

}  // namespace flipstick
