#pragma once
// The room client's scene side, as an engine system. It delivers the room's events in the
// frame's "service events delivered" step (engine.h), between frames; makes the objects the
// room instantiates, with their view id and owner set before any component's OnCreate runs;
// destroys them when the room says so; routes room messages to the handlers of the addressed
// view; and writes and reads the motion of network objects. A scene load leaves the room: a
// room belongs to the scene that joined it. Quitting disconnects.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/math.h"
#include "platform/room/network_view.h"
#include "platform/room/room_connection.h"
#include "platform/scene/system.h"

namespace flipstick {

class Engine;
class Object;

class RoomScene : public EngineSystem, public net::RoomEvents {
 public:
  RoomScene(Engine& engine, std::unique_ptr<RoomConnection> connection);
  ~RoomScene() override;

  static RoomScene* Of(Engine& engine);

  RoomConnection& connection() { return *connection_; }
  const RoomConnection& connection() const { return *connection_; }

  // Components that want the room's events (connected, joined, players, ...): they stay
  // registered while alive. Instantiation, destruction, messages and motion are handled here.
  void Listen(Component& listener, net::RoomEvents& events);

  // A network object owned by this client, or (master client only) by the room. Null outside
  // a room, for a room object asked by another peer, or when the template is unknown.
  Object* Instantiate(std::string_view templatePath, const Vec3& position, const Quat& rotation, bool roomOwned);
  // Network destruction of an object with a view this client controls.
  bool Destroy(Object& object);
  // A room message through `view` to every peer including this one (its own handler runs
  // before this returns); `buffered` keeps it for players who join later.
  bool Send(NetworkView& view, const std::string& name, std::vector<net::Value> arguments, bool buffered);

  NetworkView* FindView(int viewId) const;
  void ForEachView(const std::function<void(NetworkView&)>& fn) const;

  // Called by NetworkView.
  void Register(NetworkView& view);
  void Unregister(NetworkView& view);

  // EngineSystem.
  void DeliverEvents() override;
  void SceneUnloading(Scene& scene) override;
  void ApplicationQuitting() override;

  // net::RoomEvents, from the connection.
  void OnConnectedToServer() override;
  void OnConnectFailed(std::string_view cause) override;
  void OnDisconnected(std::string_view cause) override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnJoinRandomFailed(net::Reason reason) override;
  void OnJoinRoomFailed(net::Reason reason, std::string_view detail) override;
  void OnCreateRoomFailed(net::Reason reason, std::string_view detail) override;
  void OnLeftRoom() override;
  void OnPlayerEntered(int32_t actor) override;
  void OnPlayerLeft(int32_t actor) override;
  void OnMasterClientSwitched(int32_t newMaster) override;
  void OnInstantiate(const net::NetworkObjectInfo& object) override;
  void OnDestroy(int32_t viewId) override;
  void OnRoomMessage(const net::RoomMessage& message) override;
  void OnSerialize() override;
  void OnMotion(int32_t sender, int32_t viewId, std::string_view bytes) override;

 private:
  template <class Fn> void Tell(Fn&& fn);

  Engine& engine_;
  std::unique_ptr<RoomConnection> connection_;
  std::unordered_map<int, Ref<NetworkView>> views_;
  struct Listener {
    Ref<Component> owner;
    net::RoomEvents* events;
  };
  std::vector<Listener> listeners_;
  // The object the room made for this client's own Instantiate call, inside that call.
  Object* lastLocal_ = nullptr;
};

}  // namespace flipstick
