/*
 * Lays road pieces and props along +x. Offline, OnStart lays the first batch of each and OnFrame
 * adds another whenever the followed player nears the end of a row. Online, OnStart lays a fixed
 * length of road, and the master client creates the goal and the props once the room is joined,
 * then sends each prop's pose to the room. LayRoad and LayProps record where their rows end in
 * lastPositionRoad and lastPositionMainObject, which OnFrame measures against.
 */
#include "worlds/dynamic_map.h"
#include "platform/content/component_types.h"

#include "core/names.h"
#include "core/random.h"
#include "throw/match_link.h"
#include "online/network_view.h"
#include "platform/log/log.h"
#include "platform/scene/engine.h"
#include "core/preference_keys.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"
#include "worlds/followed_player.h"
#include "online/room_link.h"
#include "throw/template_pose.h"

namespace flipstick {

void DynamicMap::OnStart() {
  const MatchLink* match = MatchLink::Current();
  const bool online = match && match->mode().online;
  if (!online) {
    if (match && match->player()) player = &match->player()->object();
    if (match && engine().prefs().GetString(keys::kOfflineMode) == keys::kLevelMode &&
        match->mode().is(GameMode::Racing) && !goalObject.empty()) {
      // Only x comes from the match; height and depth are the template's own. A road length of 100
      // puts the goal at x 102.
      const Vec3 stored = TemplateRootPosition(engine(), goalObject);
      engine().Instantiate(goalObject, Vec3(match->roadLength() + 2.0f, stored.y, stored.z), kIdentityRotation);
    }
  } else {
    // Props are not laid here online, since they are room objects and must wait for OnJoinedRoom.
    LayRoad(kOnlineRoadSegments);
    return;
  }
  LayRoad(kBatch);
  LayProps(kBatch);
}

void DynamicMap::OnFrame() {
  if (IsOnlineMatch()) return;
  Object* p = FollowedPlayer(player);
  if (!p) return;
  const float x = p->transform().position().x;

  const float roadAhead = lastPositionRoad.x - x;
  if (roadAhead < kLookAhead) {
    // The latch allows one batch per approach and is set again only when the row's end is seen at
    // least kLookAhead away. A batch must therefore reach past that distance, or the player moving
    // forward would never trigger the next one.
    if (onceTime1) {
      LayRoad(kBatch);
      onceTime1 = false;
    }
  } else {
    onceTime1 = true;
  }

  // Same latch as for the road, but kept apart, because random gaps and widths make the props' row
  // end elsewhere.
  const float propsAhead = lastPositionMainObject.x - x;
  if (propsAhead < kLookAhead) {
    if (onceTime2) {
      LayProps(kBatch);
      onceTime2 = false;
    }
  } else {
    onceTime2 = true;
  }
}

void DynamicMap::LayRoad(int count) {
  if (listRoad.empty()) {
    log::Warning("DynamicMap on ", object().path(), " has no road templates; no road is laid");
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The first piece stands exactly at firstPositionRoad and each later one a kRoadStep further,
    // across batches as well.
    const Vec3 position = roadStarted_ ? lastPositionRoad + Vec3(kRoadStep, 0.0f, 0.0f) : firstPositionRoad;
    roadStarted_ = true;
    // countRoad is a described field, so it may arrive with a value that does not fit the list; it
    // is brought back to 0 before it is used as an index.
    if (countRoad < 0 || countRoad >= static_cast<int>(listRoad.size())) countRoad = 0;
    engine().Instantiate(listRoad[static_cast<size_t>(countRoad)], position, kIdentityRotation);
    countRoad += 1;
    if (countRoad >= static_cast<int>(listRoad.size())) countRoad = 0;
    lastPositionRoad = position;
  }
}

Object* DynamicMap::MakeProp(const std::string& templateName, const Vec3& position, bool online) {
  if (!online) return engine().Instantiate(templateName, position, kIdentityRotation);
  RoomLink* room = RoomLink::Current();
  // Null without a room; LayProps accepts that and still moves the row's end on by the gap.
  return room ? room->InstantiateRoomObject(kOnlinePropPath + templateName, position, kIdentityRotation) : nullptr;
}

void DynamicMap::LayProps(int count, bool online) {
  if (listMainObject.empty()) {
    log::Warning("DynamicMap on ", object().path(), " has no prop templates; no prop is laid");
    return;
  }
  const int templates = static_cast<int>(listMainObject.size());
  for (int i = 0; i < count; ++i) {
    const bool first = !propsStarted_;
    propsStarted_ = true;
    float gap = 0.0f;
    Vec3 made = firstPositionMainObject;
    if (!first) {
      // Say the row ends at 50, the gap is 8 and the prop is 6 wide: made.x is 58, the prop's
      // centre goes to 61 and the new end is 64, so the next gap starts at the prop's far edge.
      gap = Random::Range(kMinPropGap, kMaxPropGap);
      made = Vec3(lastPositionMainObject.x + gap, lastPositionMainObject.y, lastPositionMainObject.z);
    }
    const std::string& name = listMainObject[static_cast<size_t>(Random::Range(0, templates))];
    Object* prop = MakeProp(name, made, online);

    // A prop without placement data (a content slip) stands where it was made, unturned.
    const MainObject* data = prop ? prop->GetComponent<MainObject>() : nullptr;
    // Only y and z of the stored position are used; x always comes from the row.
    const Vec3 startPosition = data ? data->startPosition : made;
    const Vec3 startRotation = data ? data->startRotation : Vec3(0.0f);
    const float width = data ? data->width : 0.0f;
    if (prop) {
      // Later props stand at the end of their gap plus half their own length.
      const float x = first ? made.x : made.x + width * 0.5f;
      prop->transform().set_position(Vec3(x, startPosition.y, startPosition.z));
      prop->transform().set_eulerAngles(startRotation);
      if (online) {
        // The final pose is set after the room object was created at `made`, so it has to be sent
        // separately, keyed by view id. A prop without an id sends nothing.
        if (const auto id = ViewIdOf(*prop)) {
            const Vec3 p = prop->transform().position();
            const Vec3 r = prop->transform().eulerAngles();
            SetPositionObject_RPC(*id, p.x, p.y, p.z);
            SetRotationObject_RPC(*id, r.x, r.y, r.z);
        }
      }
    }
    // The first prop stands at the starting point itself, without the half width, yet its full
    // width is counted beyond that point.
    if (first)
      lastPositionMainObject = Vec3(firstPositionMainObject.x + width, firstPositionMainObject.y, firstPositionMainObject.z);
    else
      lastPositionMainObject.x = lastPositionMainObject.x + gap + width;
  }
}

void DynamicMap::OnJoinedRoom() {
  RoomLink* room = RoomLink::Current();
  // Only the master client goes on; otherwise every client that joined would add its own goal and
  // props to the room.
  if (!room || !room->IsMasterClient()) return;
  const MatchLink* match = MatchLink::Current();
  if (!goalObject.empty()) {
    const Vec3 stored = TemplateRootPosition(engine(), goalObject);
    const float roadLength = match ? match->roadLength() : 0.0f;
    room->InstantiateRoomObject(goalObject, Vec3(roadLength - 2.0f, stored.y, stored.z), kIdentityRotation);
  }
  LayProps(kOnlineProps, true);
}

void DynamicMap::SetPositionObject_RPC(int idView, float x, float y, float z) {
  // The string is the name of the method below that applies the position; SetRotationObject_RPC is
  // paired with its method in the same way.
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), "SetPositionObject", {idView, x, y, z}, true);
}

void DynamicMap::SetRotationObject_RPC(int idView, float x, float y, float z) {
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), "SetRotationObject", {idView, x, y, z}, true);
}

void DynamicMap::SetPositionObject(int idView, float x, float y, float z) {
  // Every view with the id, not only the first.
  std::vector<NetworkView*> views;
  engine().FindObjectsOfType<NetworkView>(views);
  for (NetworkView* view : views)
    if (view->viewID == idView) view->transform().set_position(Vec3(x, y, z));
}

// Turns every view carrying the id, as SetPositionObject moves them; an id that matches none
// changes nothing.
void DynamicMap::SetRotationObject(int idView, float x, float y, float z) {
  std::vector<NetworkView*> views;
  engine().FindObjectsOfType<NetworkView>(views);
  for (NetworkView* view : views)
    if (view->viewID == idView) view->transform().set_eulerAngles(Vec3(x, y, z));
}

void DynamicMap::Describe(TypeBuilder<DynamicMap>& t) {
  t.Field("listRoad", &DynamicMap::listRoad)
      .Field("listMainObject", &DynamicMap::listMainObject)
      .Field("goalObject", &DynamicMap::goalObject)
      .Field("firstPositionRoad", &DynamicMap::firstPositionRoad)
      .Field("firstPositionMainObject", &DynamicMap::firstPositionMainObject)
      .Field("player", &DynamicMap::player)
      .Field("lastPositionRoad", &DynamicMap::lastPositionRoad)
      .Field("lastPositionMainObject", &DynamicMap::lastPositionMainObject)
      .Field("countRoad", &DynamicMap::countRoad)
      .Field("onceTime1", &DynamicMap::onceTime1)
      .Field("onceTime2", &DynamicMap::onceTime2);
}

}  // namespace flipstick
