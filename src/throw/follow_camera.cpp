/*
 * Moves the camera after a point on the player object. Each frame finds a target if none is held,
 * retakes the offset if asked, shifts the followed point by the framing, covers part of the way to
 * it and last applies the variant's limits. The offset and the rest height are taken together,
 * since the framing measures the rise from that height.
 */
#include "throw/follow_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/content/component_types.h"
#include "platform/physics/physics_system.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/match_link.h"
#include "throw/throw_object.h"

namespace flipstick {

namespace {
// The lowest the racing camera goes, so the road never fills the frame from below.
constexpr float kRacingFloor = -0.08999991f;

Object* CameraPointOf(const ThrowObject* player) {
  if (!player) return nullptr;
  Transform* point = player->transform().Find("PositionCamera");
  return point ? &point->object() : nullptr;
}

// The body that carries the followed point: on its object or the nearest ancestor.
const RigidBody* BodyCarrying(const Object& point) {
  for (const Transform* t = &point.transform(); t; t = t->parent())
    if (const RigidBody* body = t->object().GetComponent<RigidBody>()) return body;
  return nullptr;
}

// Seconds until a body at height `y` rising at `vy` comes down to `ground` under `gravity`
// (negative); the top of its arc when it never gets that low again.
float SecondsToComeDown(float y, float vy, float ground, float gravity) {
  // Solves the fall for height zero above `ground`; with negative gravity the minus root is the
  // later crossing, on the way down. From 10 above at vy 5 and gravity -10, disc is 225 and the
  // time (-5 - 15) / -10 = 2 seconds.
  const float disc = vy * vy - 2.0f * gravity * (y - ground);
  const float t = disc < 0.0f ? -vy / gravity : (-vy - std::sqrt(disc)) / gravity;
  return std::max(t, 0.0f);
}
}  // namespace

Transform& FollowCamera::Moved() const {
  Object* own = myTransform.get();
  // Falls back to this component's own transform while `myTransform` is unset.
  return own ? own->transform() : transform();
}

void FollowCamera::OnStart() {
  myTransform = &object();
  const MatchLink* match = MatchLink::Current();
  // Online the scene (and later the spectating switch) chooses the target.
  if (match && !match->mode().online) target = CameraPointOf(match->player());
  if (Object* t = target.get()) TakeOffset(t->transform().position(), Moved().position());
}

void FollowCamera::TakeOffset(const Vec3& targetPosition, const Vec3& cameraPosition) {
  // Target minus offset is then exactly where the camera stands, so a new target causes no jump
  // before framing and limits are applied.
  offset = targetPosition - cameraPosition;
  restHeight_ = targetPosition.y;
}

Vec3 FollowCamera::Framing(const Object& followed) {
  const Vec3 point = followed.transform().position();
  const RigidBody* body = BodyCarrying(followed);
  // A point without a body also counts as resting, so it is followed with no shift.
  const bool atRest = !body || body->isKinematic() || IsZeroVelocity(body->velocity());
  if (atRest) {
    restHeight_ = point.y;
    return Vec3(0.0f);
  }
  Vec3 shift(0.0f);
  // With an allowance of 2, a rise of 1.5 is cancelled whole and the goal stays level, while a
  // rise of 5 moves it up 3. Below the rest height nothing is cancelled, so the camera follows
  // down at once.
  shift.y = -std::clamp(point.y - restHeight_, 0.0f, std::max(riseAllowance, 0.0f));
  if (landingLead > 0.0f) {
    const PhysicsSystem* physics = engine().system<PhysicsSystem>();
    const float gravity = physics ? physics->gravity().y : -9.81f;
    if (gravity < 0.0f) {
      const Vec3 v = body->velocity();
      const float ahead = v.x * SecondsToComeDown(point.y, v.y, restHeight_, gravity);
      const float most = std::max(maxLead, 0.0f);
      // At 3 units a second and 2 seconds to fall, the landing is 6 ahead; a lead of 0.5 makes
      // that 3, and a `maxLead` of 2 cuts it to 2. A `maxLead` of zero turns the lead off.
      shift.x = std::clamp(ahead * std::min(landingLead, 1.0f), -most, most);
    }
  }
  return shift;
}

void FollowCamera::OnFrame() {
  Transform& camera = Moved();
  if (!target) {
    const MatchLink* match = MatchLink::Current();
    const ThrowObject* player = match ? match->player() : nullptr;
    // An object whose play has ended is not picked up, so the camera stays put until there is
    // another.
    if (player && player->state != PlayerState::Ended) {
      target = CameraPointOf(player);
      if (Object* t = target.get()) TakeOffset(t->transform().position(), camera.position());
    }
  }
  Object* followed = target.get();
  if (!followed) return;
  // Must come before Framing, which uses the rest height taken here; clearing the flag makes it
  // happen once.
  if (retakeOffset) {
    TakeOffset(followed->transform().position(), camera.position());
    retakeOffset = false;
  }
  const Vec3 goalPoint = followed->transform().position() + Framing(*followed);

  // The share is per frame, not per second: at 0.3 a gap of 10 becomes 7, then 4.9. Zero holds the
  // camera still and 1 puts it on the goal.
  const float t = std::clamp(smoothTime, 0.0f, 1.0f);
  const auto follow = [&](const Vec3& goal) {
    Vec3 p = camera.position();
    return p + (goal - p) * t;
  };
  Vec3 p;
  switch (variant) {
    case Variant::Road:
      p = follow(goalPoint - offset);
      // Limits act on the smoothed position, not the goal, so they hold on every frame.
      p.y = std::max(p.y, kRacingFloor + heightShift);
      break;
    case Variant::Flips:
      // Flipping keeps the camera centred on the column the object flips in.
      p = follow(Vec3(0.0f, goalPoint.y - offset.y, goalPoint.z - offset.z));
      // With a `heightShift` of 2 the allowed heights are 2 to 6.
      p.y = std::clamp(p.y, heightShift, 4.0f + heightShift);
      break;
    case Variant::Ledges:
      p = follow(goalPoint - offset);
      p.y = std::clamp(p.y, heightShift, 1.0f + heightShift);
      p.x = std::clamp(p.x, -4.5f, 4.5f);
      break;
  }
  camera.set_position(p);
}

void FollowCamera::Describe(TypeBuilder<FollowCamera>& t) {
  t.Field("myTransform", &FollowCamera::myTransform)
      .Field("target", &FollowCamera::target)
      .Field("smoothTime", &FollowCamera::smoothTime)
      .Field("offset", &FollowCamera::offset)
      .Field("variant", &FollowCamera::variant)
      .Field("retakeOffset", &FollowCamera::retakeOffset)
      .Field("heightShift", &FollowCamera::heightShift)
      .Field("riseAllowance", &FollowCamera::riseAllowance)
      .Field("landingLead", &FollowCamera::landingLead)
      .Field("maxLead", &FollowCamera::maxLead);
}

}  // namespace flipstick
