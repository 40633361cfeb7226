#pragma once
// The multiplayer room as the world, prop and destroy-mode code sees it. Offline there is no
// room and Current() is null; the room client installs itself while a room is in use. Code
// that acts only on the master client (room-owned props, target launches) asks through here,
// and tests install a fake to drive those branches.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/math.h"

namespace flipstick {

class Object;

// One argument of a room message.
using RoomArg = std::variant<int, float, bool, std::string>;

class RoomLink {
 public:
  virtual ~RoomLink() = default;

  virtual bool IsMasterClient() const = 0;
  // A room-owned object from a network template path, interest group 0, no instantiation data.
  virtual Object* InstantiateRoomObject(std::string_view path, const Vec3& position, const Quat& rotation) = 0;
  // An object owned by this player (the room removes it when the player leaves).
  virtual Object* InstantiateOwnedObject(std::string_view path, const Vec3& position, const Quat& rotation) = 0;
  // Network destruction of an object that has a network view.
  virtual void DestroyRoomObject(Object& object) = 0;
  // A room message through `sender`'s view to every peer including this one; `buffered`
  // keeps it in the room for players who join later.
  virtual void SendToAll(Object& sender, std::string_view message, std::vector<RoomArg> args, bool buffered) = 0;

  // The link of the running engine (Engine::Running), else one installed outside any engine.
  static RoomLink* Current();
  // For the running engine; null uninstalls its link.
  static void Install(RoomLink* link);
  // Wherever it was installed.
  static void Uninstall(RoomLink* link);
};

// The view id of the object's network view, if it has one.
std::optional<int> ViewIdOf(const Object& object);
// Removes an object's network view and its remote motion components: offline copies of
// templates made for online play keep none of them.
void RemoveNetworkComponents(Object& object);

}  // namespace flipstick
