/*
 * Counts frame time towards an interval that shrinks as play goes on, then launches a randomly
 * picked target template from a randomly picked lane. The start hook takes the single instance and
 * fills the pools, and the frame hook does the gating, the timing and the launch. Offline the
 * engine makes the target, online the room does, under a path prefix; either way the lane is then
 * written to its DestroyTarget.
 */
#include "throw/target_spawner.h"

#include "core/random.h"
#include "platform/content/component_types.h"
#include "platform/scene/engine.h"
#include "throw/match_link.h"
#include "throw/destroy_target.h"
#include "online/room_link.h"
#include "throw/template_pose.h"

namespace flipstick {

namespace {
constexpr const char* kOnlineTargetPath = "Gameplay4/Object/";
constexpr size_t kPreparedEach = 3;
}

float TargetSpawner::IntervalAt(float secondsSinceStart) {
  if (secondsSinceStart < 30.0f) return 2.0f;
  if (secondsSinceStart < 60.0f) return 1.75f;
  if (secondsSinceStart < 90.0f) return 1.5f;
  if (secondsSinceStart < 120.0f) return 1.25f;
  if (secondsSinceStart < 150.0f) return 1.0f;
  return 0.75f;
}

void TargetSpawner::OnStart() {
  TakeInstance();
  // A few of each target and explosion wait in the pools, so launches build nothing in play.
  for (const std::string& name : targetTemplates) engine().PrepareInstances(name, kPreparedEach);
  if (const MatchLink* match = MatchLink::Current(); match && !match->explosionTemplate().empty())
    engine().PrepareInstances(match->explosionTemplate(), kPreparedEach);
}

void TargetSpawner::OnFrame() {
  const bool online = IsOnlineMatch();
  if (online) {
    const MatchLink* match = MatchLink::Current();
    if (!OwnsRoomObjects() || !match || match->state() != MatchState::Playing) return;
  }
  // Every return up to here comes before the clocks advance, so waiting or stopped time neither
  // shortens the interval nor counts towards a launch.
  if (stopped) return;

  const float dt = engine().clock().delta();
  sinceStart += dt;
  interval = IntervalAt(sinceStart);
  sinceLaunch += dt;
  if (sinceLaunch <= interval) return;

  if (targetTemplates.empty()) {
    sinceLaunch = 0.0f;
    return;
  }
  // The upper bounds must be exclusive: c indexes the list, and d picks lane 0, 1 or 2.
  const int c = Random::Range(0, static_cast<int>(targetTemplates.size()));
  const int d = Random::Range(0, 3);
  const std::string& name = targetTemplates[static_cast<size_t>(c)];
  const Vec3& lane = d == 0 ? backLaneStart : d == 1 ? aheadLaneStart : flatLaneStart;
  // The lane gives only x and y; depth stays the one the template is stored with.
  const Vec3 position(lane.x, lane.y, TemplateRootPosition(engine(), name).z);

  Object* target = nullptr;
  if (!online) {
    target = engine().Instantiate(name, position, kIdentityRotation);
  } else if (RoomLink* room = RoomLink::Current()) {
    target = room->InstantiateRoomObject(kOnlineTargetPath + name, position, kIdentityRotation);
  }
  lastTarget = target;
  // The launch happens before the target's first frame, so the lane is known by then.
  if (target)
    if (DestroyTarget* t = target->GetComponent<DestroyTarget>()) t->lane = static_cast<DestroyTarget::Lane>(d);
  // Restarts from zero even when nothing was made, so a failed launch waits a full interval before
  // the next try.
  sinceLaunch = 0.0f;
}

void TargetSpawner::Describe(TypeBuilder<TargetSpawner>& t) {
  t.Field("targetTemplates", &TargetSpawner::targetTemplates)
      .Field("backLaneStart", &TargetSpawner::backLaneStart)
      .Field("aheadLaneStart", &TargetSpawner::aheadLaneStart)
      .Field("flatLaneStart", &TargetSpawner::flatLaneStart)
      .Field("sinceLaunch", &TargetSpawner::sinceLaunch)
      .Field("interval", &TargetSpawner::interval)
      .Field("sinceStart", &TargetSpawner::sinceStart)
      .Field("stopped", &TargetSpawner::stopped)
      .Field("lastTarget", &TargetSpawner::lastTarget);
}

}  // namespace flipstick
