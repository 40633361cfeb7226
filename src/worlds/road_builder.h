#pragma once
// The racing course, built at run time along +x: road segments laid end to end every 2.5
// units (templates of roadTemplates in order, cyclically) and props at random gaps (random
// templates of propTemplates, each placed by its PiecePlacement data). Offline the course grows in
// batches of ten as the player nears its end, with a goal in level play; online every peer lays
// the same fixed road and the master client lays the props and the goal as room objects.
#include <string>
#include <vector>

#include "core/math.h"
#include "platform/content/describe.h"
#include "platform/network/room_events.h"
#include "platform/scene/component.h"

namespace flipstick {

class RoadBuilder : public Component, public net::RoomEvents {
 public:
  static constexpr float kRoadStep = 2.5f;
  static constexpr float kLookAhead = 10.0f;
  static constexpr int kBatch = 10;
  static constexpr int kOnlineRoadSegments = 130;
  static constexpr int kOnlineProps = 85;
  static constexpr float kMinPropGap = 0.5f;
  static constexpr float kMaxPropGap = 3.4f;
  static constexpr const char* kOnlinePropPath = "Gameplay1/Object/";

  // Scene settings.
  std::vector<std::string> roadTemplates;        // road segment templates
  std::vector<std::string> propTemplates;  // prop templates, each with PiecePlacement
  std::string goalObject;                   // finish template; its stored y and z are kept
  Vec3 roadStart{0};
  Vec3 propStart{0};

  // State.
  Ref<Object> player;  // the local player's object (offline)
  Vec3 roadEnd{0};
  Vec3 propEnd{0};
  int roadsLaid = 0;
  bool roadArmed = false, propsArmed = false;

  // Online: takes the placement messages on its view and listens for the joined room.
  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  // Once the local client is in a room: the master client lays the goal and the props, as
  // room objects whose placement messages the room keeps for players who join later.
  void OnJoinedRoom() override;

  // Room messages (buffered, to every peer including this one) and their handlers.
  void SetPositionObject_RPC(int idView, float x, float y, float z);
  void SetRotationObject_RPC(int idView, float x, float y, float z);
  void SetPositionObject(int idView, float x, float y, float z);
  void SetRotationObject(int idView, float x, float y, float z);

  // Lays `count` road segments, continuing the template cycle.
  void LayRoad(int count);
  // Lays `count` props; the very first prop of the scene is laid without a gap. Online props
  // are room objects whose final pose is sent to every peer.
  void LayProps(int count, bool online = false);

  static void Describe(TypeBuilder<RoadBuilder>& t);

 private:
  Object* MakeProp(const std::string& templateName, const Vec3& position, bool online);
  bool roadStarted_ = false;
  bool propsStarted_ = false;
};

}  // namespace flipstick
