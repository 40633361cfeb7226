#include "throw/follow_camera.h"

#include <algorithm>

#include "platform/content/component_types.h"
#include "throw/match_link.h"
#include "platform/scene/engine.h"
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
}  // namespace

Transform& FollowCamera::Moved() const {
  Object* own = myTransform.get();
  return own ? own->transform() : transform();
}

void FollowCamera::OnStart() {
  myTransform = &object();
  const MatchLink* match = MatchLink::Current();
  // Online the scene (and later the spectating switch) chooses the target.
  if (match && !match->mode().online) target = CameraPointOf(match->player());
  if (Object* t = target.get()) offset = t->transform().position() - Moved().position();
}

void FollowCamera::OnFrame() {
  Transform& camera = Moved();
  if (!target) {
    const MatchLink* match = MatchLink::Current();
    const ThrowObject* player = match ? match->player() : nullptr;
    if (player && player->state != PlayerState::Ended) {
      target = CameraPointOf(player);
      if (Object* t = target.get()) offset = t->transform().position() - camera.position();
    }
  }
  Object* followed = target.get();
  if (!followed) return;
  const Vec3 goalPoint = followed->transform().position();
  if (retakeOffset) {
    offset = goalPoint - camera.position();
    retakeOffset = false;
  }

  const float t = std::clamp(smoothTime, 0.0f, 1.0f);
  const auto follow = [&](const Vec3& goal) {
    Vec3 p = camera.position();
    return p + (goal - p) * t;
  };
  Vec3 p;
  switch (variant) {
    case Variant::Road:
      p = follow(goalPoint - offset);
      if (p.y < kRacingFloor) p.y = kRacingFloor;
      break;
    case Variant::Flips:
      // Flipping keeps the camera centred on the column the object flips in.
      p = follow(Vec3(0.0f, goalPoint.y - offset.y, goalPoint.z - offset.z));
      p.y = std::clamp(p.y, 0.0f, 4.0f);
      break;
    case Variant::Ledges:
      p = follow(goalPoint - offset);
      p.y = std::clamp(p.y, 0.0f, 1.0f);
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
      .Field("retakeOffset", &FollowCamera::retakeOffset);
}

}  // namespace flipstick
