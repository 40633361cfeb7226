/*
 * Adds up moving time, derives the pace from it and steps the position along x between two limits
 * around the start. OnStart has to capture the start position before the first move, since both
 * limits are measured from it.
 */
#include "throw/sliding_prop.h"
#include "platform/content/component_types.h"

#include "throw/match_link.h"
#include "platform/scene/engine.h"
#include "online/room_link.h"

namespace flipstick {

SlidingProp::Pace SlidingProp::PaceAt(float seconds) {
  // Upper bounds are inclusive: exactly 20 seconds is still level 1.
  if (seconds <= 20.0f) return {1, 0.5f};
  if (seconds <= 40.0f) return {2, 0.75f};
  if (seconds <= 60.0f) return {3, 1.0f};
  if (seconds <= 80.0f) return {4, 1.25f};
  if (seconds <= 100.0f) return {5, 1.5f};
  return {6, 1.75f};
}

void SlidingProp::OnStart() {
  firstPosition = transform().position();
  myTransform = &object();
}

void SlidingProp::OnFrame() {
  if (IsOnlineMatch()) {
    // Online the master client moves it (its motion reaches the others by replication).
    const MatchLink* match = MatchLink::Current();
    // Returning before the clock advances means time spent waiting does not raise the pace.
    if (!OwnsRoomObjects() || !match || match->state() != MatchState::Playing) return;
  }
  const float dt = engine().clock().delta();
  time += dt;
  const Pace pace = PaceAt(time);
  level = pace.level;
  speed = pace.speed;

  Transform& t = transform();
  Vec3 p = t.position();
  // The limits are tested before the move, so a frame's step may pass them.
  if (typeMovemet == TypeMovemet::Right) {
    if (p.x < firstPosition.x + kHalfTravel) p.x += dt * speed;
    else typeMovemet = TypeMovemet::Left;
  }
  // A turn to the left made just above reaches this test in the same frame and steps back at once;
  // a turn to the right first moves on the next frame.
  if (typeMovemet == TypeMovemet::Left) {
    if (p.x > firstPosition.x - kHalfTravel) p.x -= dt * speed;
    else typeMovemet = TypeMovemet::Right;
  }
  t.set_position(p);
}

void SlidingProp::Describe(TypeBuilder<SlidingProp>& t) {
  t.Field("time", &SlidingProp::time)
      .Field("level", &SlidingProp::level)
      .Field("speed", &SlidingProp::speed)
      .Field("firstPosition", &SlidingProp::firstPosition)
      .Field("typeMovemet", &SlidingProp::typeMovemet)
      .Field("myTransform", &SlidingProp::myTransform);
}

}  // namespace flipstick
