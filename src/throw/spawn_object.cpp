/*
 * Counts time and launches one target from a random template and lane whenever the current
 * interval is exceeded. Two clocks run together: one only grows and sets the interval, the other
 * restarts at zero after each launch. Offline the target is instantiated locally, online through
 * the room.
 */
#include "throw/spawn_object.h"

#include "core/random.h"
#include "match/game_manager_gameplay1.h"
#include "platform/scene/engine.h"
#include "throw/object_gameplay4.h"
#include "worlds/room_link.h"
#include "worlds/template_pose.h"

namespace flipstick {

namespace {
constexpr const char* kOnlineTargetPath = "Gameplay4/Object/";
}

// A boundary belongs to the faster step: 29.9 gives 2, 30 gives 1.75.
float SpawnObject::IntervalAt(float secondsSinceStart) {
  if (secondsSinceStart < 30.0f) return 2.0f;
  if (secondsSinceStart < 60.0f) return 1.75f;
  if (secondsSinceStart < 90.0f) return 1.5f;
  if (secondsSinceStart < 120.0f) return 1.25f;
  if (secondsSinceStart < 150.0f) return 1.0f;
  return 0.75f;
}

void SpawnObject::OnStart() { TakeInstance(); }

void SpawnObject::OnFrame() {
  const bool online = IsOnlineMatch();
  if (online) {
    const GameManagerGameplay1* match = GameManagerGameplay1::Instance();
    if (!OwnsRoomObjects() || match->statusGame != StatusGame::Playing) return;
  }
  // Stopping freezes both clocks as well as the launches.
  if (isStop) return;

  const float dt = engine().clock().delta();
  timeLevel += dt;
  maxTime = IntervalAt(timeLevel);
  time += dt;
  if (time <= maxTime) return;

  // With no templates there is no valid index to draw, so the wait just starts over.
  if (listObject.empty()) {
    time = 0.0f;
    return;
  }
  // The upper bound is exclusive, which keeps the index inside the list and the lane within 0 to
  // 2.
  const int c = Random::Range(0, static_cast<int>(listObject.size()));
  const int d = Random::Range(0, 3);
  const std::string& name = listObject[static_cast<size_t>(c)];
  const Vec3& lane = d == 0 ? firstPosition1 : d == 1 ? firstPosition2 : firstPosition3;
  // The lane supplies x and y, while the depth comes from the template's own root.
  const Vec3 position(lane.x, lane.y, TemplateRootPosition(engine(), name).z);

  Object* target = nullptr;
  if (!online) {
    target = engine().Instantiate(name, position, kIdentityRotation);
  } else if (RoomLink* room = RoomLink::Current()) {
    target = room->InstantiateRoomObject(kOnlineTargetPath + name, position, kIdentityRotation);
  }
  // Online without a room this is set to null.
  go = target;
  // The launch happens before the target's first frame, so the lane is known by then.
  if (target)
    if (ObjectGameplay4* t = target->GetComponent<ObjectGameplay4>()) t->type = static_cast<ObjectGameplay4::Type>(d);
  // The overshoot is dropped: launching at 2.03 with an interval of 2 does not carry 0.03 into the
  // next wait.
  time = 0.0f;
}

void SpawnObject::Describe(TypeBuilder<SpawnObject>& t) {
  t.Field("listObject", &SpawnObject::listObject)
      .Field("firstPosition1", &SpawnObject::firstPosition1)
      .Field("firstPosition2", &SpawnObject::firstPosition2)
      .Field("firstPosition3", &SpawnObject::firstPosition3)
      .Field("time", &SpawnObject::time)
      .Field("maxTime", &SpawnObject::maxTime)
      .Field("timeLevel", &SpawnObject::timeLevel)
      .Field("isStop", &SpawnObject::isStop)
      .Field("go", &SpawnObject::go);
}

}  // namespace flipstick
