/*
 * Both strips grow from a cursor: roadEnd is where the last segment was placed, and propEnd is the
 * far edge of the last prop. OnStart lays the opening batches offline, and OnFrame then compares
 * the followed player's x with each cursor and adds a batch when one is due. Online, OnStart lays
 * the whole road at once and OnFrame does nothing, while props wait for OnJoinedRoom. Their final
 * pose then travels as two messages, which the handlers registered in OnCreate apply by view id.
 */
#include "worlds/road_builder.h"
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
#include "worlds/lay_ahead.h"
#include "online/room_link.h"
#include "platform/room/room_scene.h"
#include "throw/template_pose.h"

namespace flipstick {

void RoadBuilder::OnCreate() {
  if (NetworkView* view = GetComponent<NetworkView>()) {
    // These strings must match the names passed to SendToAll in the two _RPC methods, or the
    // messages find no handler.
    view->On("SetPositionObject", this, &RoadBuilder::SetPositionObject);
    view->On("SetRotationObject", this, &RoadBuilder::SetRotationObject);
  }
  if (RoomScene* room = RoomScene::Of(engine())) room->Listen(*this, *this);
  // Asked as the scene is created, so a load can build the first batches' pieces beforehand.
  if (!IsOnlineMatch()) {
    PreparePieces(engine(), roadTemplates, kBatch, false);  // laid in turn
    PreparePieces(engine(), propTemplates, kBatch, true);
  }
}

void RoadBuilder::OnStart() {
  const MatchLink* match = MatchLink::Current();
  const bool online = match && match->mode().online;
  if (!online) {
    // The player is stored only offline, since OnFrame returns before using it in an online match.
    if (match && match->player()) player = &match->player()->object();
    if (match && engine().prefs().GetString(keys::kOfflineMode) == keys::kLevelMode &&
        match->mode().is(GameMode::Racing) && !goalObject.empty()) {
      const Vec3 stored = TemplateRootPosition(engine(), goalObject);
      // The offline goal stands 2 units past the road length, while OnJoinedRoom puts the online
      // one 2 units short of it: a length of 100 gives x = 102 here and x = 98 there.
      engine().Instantiate(goalObject, Vec3(match->roadLength() + 2.0f, stored.y, stored.z), kIdentityRotation);
    }
  } else {
    // With 130 segments at a 2.5 step, the last one starts 322.5 units after roadStart.
    LayRoad(kOnlineRoadSegments);
    return;
  }
  LayRoad(kBatch);
  LayProps(kBatch);
}

void RoadBuilder::OnFrame() {
  if (IsOnlineMatch()) return;
  Object* p = FollowedPlayer(player);
  if (!p) return;
  const float x = p->transform().position().x;

  // Road and props each have their own cursor and armed flag, so one can grow while the other
  // waits.
  if (BatchDue(roadEnd.x, x, kLookAhead, roadArmed)) LayRoad(kBatch);
  if (BatchDue(propEnd.x, x, kLookAhead, propsArmed)) LayProps(kBatch);
}

void RoadBuilder::LayRoad(int count) {
  if (roadTemplates.empty()) {
    log::Warning("RoadBuilder on ", object().path(), " has no road templates; no road is laid");
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The first segment lands on roadStart itself. From x = 0, a batch of ten leaves roadEnd at
    // 22.5, and the next batch opens at 25.
    const Vec3 position = roadStarted_ ? roadEnd + Vec3(kRoadStep, 0.0f, 0.0f) : roadStart;
    roadStarted_ = true;
    // Despite its name, roadsLaid is the index of the next template and not a total: three
    // templates give 0, 1, 2, 0. A value outside the list is reset before it is used as an index.
    if (roadsLaid < 0 || roadsLaid >= static_cast<int>(roadTemplates.size())) roadsLaid = 0;
    engine().Instantiate(roadTemplates[static_cast<size_t>(roadsLaid)], position, kIdentityRotation);
    roadsLaid += 1;
    if (roadsLaid >= static_cast<int>(roadTemplates.size())) roadsLaid = 0;
    roadEnd = position;
  }
}

// Returns null online when there is no room link, which LayProps has to allow for. Online names
// get the kOnlinePropPath prefix, offline names are used as they stand.
Object* RoadBuilder::MakeProp(const std::string& templateName, const Vec3& position, bool online) {
  if (!online) return engine().Instantiate(templateName, position, kIdentityRotation);
  RoomLink* room = RoomLink::Current();
  return room ? room->InstantiateRoomObject(kOnlinePropPath + templateName, position, kIdentityRotation) : nullptr;
}

void RoadBuilder::LayProps(int count, bool online) {
  if (propTemplates.empty()) {
    log::Warning("RoadBuilder on ", object().path(), " has no prop templates; no prop is laid");
    return;
  }
  const int templates = static_cast<int>(propTemplates.size());
  for (int i = 0; i < count; ++i) {
    const bool first = !propsStarted_;
    propsStarted_ = true;
    float gap = 0.0f;
    Vec3 made = propStart;
    if (!first) {
      gap = Random::Range(kMinPropGap, kMaxPropGap);
      // propEnd already includes the previous prop's width, so the gap is measured from edge to
      // edge.
      made = Vec3(propEnd.x + gap, propEnd.y, propEnd.z);
    }
    // The result is used directly as an index, so this relies on the integer Range leaving out its
    // upper bound.
    const std::string& name = propTemplates[static_cast<size_t>(Random::Range(0, templates))];
    Object* prop = MakeProp(name, made, online);

    // A prop without placement data (a content slip) stands where it was made, unturned.
    const PiecePlacement* data = prop ? prop->GetComponent<PiecePlacement>() : nullptr;
    const Vec3 startPosition = data ? data->startPosition : made;
    const Vec3 startRotation = data ? data->startRotation : Vec3(0.0f);
    const float width = data ? data->width : 0.0f;
    if (prop) {
      // Later props stand at the end of their gap plus half their own length.
      const float x = first ? made.x : made.x + width * 0.5f;
      // With propEnd.x = 10, a gap of 2 and a width of 3, made.x is 12, the prop stands at 13.5
      // and propEnd.x becomes 15. Height and depth come from the placement data, not from the
      // cursor.
      prop->transform().set_position(Vec3(x, startPosition.y, startPosition.z));
      prop->transform().set_eulerAngles(startRotation);
      if (online) {
        // The pose is sent only after both transform writes, so peers receive the final placement
        // and not the one the prop was made with. A prop without a view id is placed here but not
        // announced.
        if (const auto id = ViewIdOf(*prop)) {
            const Vec3 p = prop->transform().position();
            const Vec3 r = prop->transform().eulerAngles();
            SetPositionObject_RPC(*id, p.x, p.y, p.z);
            SetRotationObject_RPC(*id, r.x, r.y, r.z);
        }
      }
    }
    // The cursor moves even when no prop could be made. The width is then 0, so a later prop still
    // uses up its gap.
    if (first)
      propEnd = Vec3(propStart.x + width, propStart.y, propStart.z);
    else
      propEnd.x = propEnd.x + gap + width;
  }
}

void RoadBuilder::OnJoinedRoom() {
  RoomLink* room = RoomLink::Current();
  // Other clients stop here, so the room gets one set of props and one goal instead of a set per
  // peer.
  if (!room || !room->IsMasterClient()) return;
  const MatchLink* match = MatchLink::Current();
  if (!goalObject.empty()) {
    const Vec3 stored = TemplateRootPosition(engine(), goalObject);
    const float roadLength = match ? match->roadLength() : 0.0f;
    room->InstantiateRoomObject(goalObject, Vec3(roadLength - 2.0f, stored.y, stored.z), kIdentityRotation);
  }
  LayProps(kOnlineProps, true);
}

// The argument order must stay the same as the parameters of SetPositionObject, which receives
// them.
void RoadBuilder::SetPositionObject_RPC(int idView, float x, float y, float z) {
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), "SetPositionObject", {idView, x, y, z}, true);
}

void RoadBuilder::SetRotationObject_RPC(int idView, float x, float y, float z) {
  if (RoomLink* room = RoomLink::Current()) room->SendToAll(object(), "SetRotationObject", {idView, x, y, z}, true);
}

void RoadBuilder::SetPositionObject(int idView, float x, float y, float z) {
  // Every view with the id, not only the first.
  std::vector<NetworkView*> views;
  engine().FindObjectsOfType<NetworkView>(views);
  for (NetworkView* view : views)
    if (view->viewID == idView) view->transform().set_position(Vec3(x, y, z));
}

// Matches views as SetPositionObject does; an id that no view here carries changes nothing.
void RoadBuilder::SetRotationObject(int idView, float x, float y, float z) {
  std::vector<NetworkView*> views;
  engine().FindObjectsOfType<NetworkView>(views);
  for (NetworkView* view : views)
    if (view->viewID == idView) view->transform().set_eulerAngles(Vec3(x, y, z));
}

// The two started flags are private and not described, unlike the cursors and armed flags.
void RoadBuilder::Describe(TypeBuilder<RoadBuilder>& t) {
  t.Field("roadTemplates", &RoadBuilder::roadTemplates)
      .Field("propTemplates", &RoadBuilder::propTemplates)
      .Field("goalObject", &RoadBuilder::goalObject)
      .Field("roadStart", &RoadBuilder::roadStart)
      .Field("propStart", &RoadBuilder::propStart)
      .Field("player", &RoadBuilder::player)
      .Field("roadEnd", &RoadBuilder::roadEnd)
      .Field("propEnd", &RoadBuilder::propEnd)
      .Field("roadsLaid", &RoadBuilder::roadsLaid)
      .Field("roadArmed", &RoadBuilder::roadArmed)
      .Field("propsArmed", &RoadBuilder::propsArmed);
}

}  // namespace flipstick
