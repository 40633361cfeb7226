/*
 * Answers RoomLink calls by forwarding them to the RoomScene it was built on, so play code reaches
 * the room without knowing its classes. The two instantiate calls differ only in the ownership
 * flag. Sending does more: it finds the sender's view and converts the arguments.
 */
#include "online/scene_room_link.h"

#include "platform/log/log.h"
#include "platform/room/room_scene.h"
#include "platform/scene/object.h"

namespace flipstick {

bool SceneRoomLink::IsMasterClient() const { return room_.connection().isMasterClient(); }

Object* SceneRoomLink::InstantiateRoomObject(std::string_view path, const Vec3& position, const Quat& rotation) {
  return room_.Instantiate(path, position, rotation, /*roomOwned=*/true);
}

Object* SceneRoomLink::InstantiateOwnedObject(std::string_view path, const Vec3& position, const Quat& rotation) {
  return room_.Instantiate(path, position, rotation, /*roomOwned=*/false);
}

void SceneRoomLink::DestroyRoomObject(Object& object) { room_.Destroy(object); }

void SceneRoomLink::SendToAll(Object& sender, std::string_view message, std::vector<RoomArg> args, bool buffered) {
  NetworkView* view = sender.GetComponent<NetworkView>();
  // Messages travel through a view, so without one the message is logged and dropped.
  if (!view) {
    log::Warning("room message ", message, " from ", sender.path(), ", which has no network view");
    return;
  }
  // args is a by-value parameter, so its strings can be moved out instead of copied.
  std::vector<net::Value> values(std::make_move_iterator(args.begin()), std::make_move_iterator(args.end()));
  room_.Send(*view, std::string(message), std::move(values), buffered);
}

}  // namespace flipstick
