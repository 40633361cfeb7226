/*
 * Turns pointer movement into gesture flags by measuring the offset from the press point. Each
 * frame clears the flags, handles a press or release, then measures the drag. Crossing the
 * threshold reports a direction once while held, and the release can report one again from the
 * last stored offset. Reset returns the drag state to idle between gestures.
 */
#include "profile/swipe.h"
#include "platform/content/component_types.h"

#include <cmath>

#include "platform/scene/engine.h"

namespace flipstick {

void Swipe::Reset() {
  swipeDelta = Vec2(0.0f);
  startTouch = Vec2(0.0f);
  isDragging = false;
  dragReported = false;
  latchedLeft = false;
  latchedRight = false;
  dragReportable = true;
}

void Swipe::OnStart() {
  Reset();
  maxDistanceSwipe = 15.0f;
}

// Ties go vertical, and a zero dy counts as up.
Swipe::Direction Swipe::DirectionOf(Vec2 delta) {
  if (std::fabs(delta.x) > std::fabs(delta.y)) return delta.x < 0.0f ? Direction::Left : Direction::Right;
  return delta.y < 0.0f ? Direction::Down : Direction::Up;
}

void Swipe::RaiseFlag(Direction d) {
  switch (d) {
    case Direction::Left: swipeLeft = true; break;
    case Direction::Right: swipeRight = true; break;
    case Direction::Up: swipeUp = true; break;
    case Direction::Down: swipeDown = true; break;
  }
}

void Swipe::OnFrame() {
  const Input& input = engine().input();
  tap = swipeLeft = swipeRight = swipeUp = swipeDown = false;

  if (input.PointerWentDown()) {
    tap = true;
    isDragging = true;
    startTouch = input.PointerPosition();
  } else if (input.PointerReleased()) {
    // The delta of the last held frame decides; it is not measured again at the release.
    if (Length(swipeDelta) > maxDistanceSwipe && isDragging) {
      RaiseFlag(DirectionOf(swipeDelta));
      isDragging = false;
    }
    // Leaves the one-frame flags alone, so a swipe raised just above stays readable this frame,
    // but clears both latches even if nobody has consumed them.
    Reset();
  }

  // A press at pixel (0, 0) reads as no drag: the zero start is the idle marker.
  if (Dot(startTouch, startTouch) >= kVectorEpsilonSquared && input.PointerHeld()) {
    swipeDelta = input.PointerPosition() - startTouch;
    // The length must exceed the threshold: with 15, an offset of (12, 9) is exactly 15 and
    // reports nothing, while (12, -10) is about 15.6 and reports Right.
    if (Length(swipeDelta) > maxDistanceSwipe && !dragReported && dragReportable) {
      const Direction d = DirectionOf(swipeDelta);
      if (d == Direction::Left) latchedLeft = true;
      if (d == Direction::Right) latchedRight = true;
      RaiseFlag(d);
      // Holds off further reports until Reset, so turning back in mid-drag raises nothing new.
      dragReported = true;
      dragReportable = false;
    }
  }
}

void Swipe::Describe(TypeBuilder<Swipe>& t) {
  t.Field("tap", &Swipe::tap)
      .Field("swipeLeft", &Swipe::swipeLeft)
      .Field("swipeRight", &Swipe::swipeRight)
      .Field("swipeUp", &Swipe::swipeUp)
      .Field("swipeDown", &Swipe::swipeDown)
      .Field("isDragging", &Swipe::isDragging)
      .Field("startTouch", &Swipe::startTouch)
      .Field("swipeDelta", &Swipe::swipeDelta)
      .Field("maxDistanceSwipe", &Swipe::maxDistanceSwipe)
      .Field("dragReported", &Swipe::dragReported)
      .Field("latchedLeft", &Swipe::latchedLeft)
      .Field("latchedRight", &Swipe::latchedRight)
      .Field("dragReportable", &Swipe::dragReportable);
}

}  // namespace flipstick
