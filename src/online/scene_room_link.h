#pragma once
// The room as play code sees it (RoomLink), over the engine's room scene. An online scene's
// matchmaking installs it for as long as the scene runs.
#include "online/room_link.h"

namespace flipstick {

class RoomScene;

class SceneRoomLink : public RoomLink {
 public:
  explicit SceneRoomLink(RoomScene& room) : room_(room) {}

  bool IsMasterClient() const override;
  Object* InstantiateRoomObject(std::string_view path, const Vec3& position, const Quat& rotation) override;
  Object* InstantiateOwnedObject(std::string_view path, const Vec3& position, const Quat& rotation) override;
  void DestroyRoomObject(Object& object) override;
  void SendToAll(Object& sender, std::string_view message, std::vector<RoomArg> args, bool buffered) override;

 private:
  RoomScene& room_;
};

}  // namespace flipstick
