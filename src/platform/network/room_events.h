#pragma once
// What the room client tells the game. Every call comes on the game's main loop from
// RoomClient::Service (the engine's "service events delivered" step), except the two the
// game causes itself and gets at once, inside the call: its own room messages (inside
// SendRoomMessage) and its own instantiations and destructions.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/network/wire/packets.h"

namespace flipstick::net {

struct NetworkObjectInfo {
  int32_t viewId = 0;
  int32_t owner = 0;    // actor number; 0: room-owned (controlled by the master client)
  int32_t creator = 0;
  std::string templatePath;
  Vector3 position{};
  Quaternion rotation{0, 0, 0, 1};
  uint8_t group = 0;
  bool local = false;   // made by this client's own Instantiate
};

struct RoomMessage {
  int32_t sender = 0;  // actor number
  int32_t viewId = 0;
  std::string name;
  std::vector<Value> arguments;
};

class RoomEvents {
 public:
  virtual ~RoomEvents() = default;

  virtual void OnConnectedToServer() {}
  // Connecting failed; `cause` is a name such as "ServerUnreachable" or "ProtocolMismatch".
  virtual void OnConnectFailed(std::string_view /*cause*/) {}
  // A connection that was up is gone ("DisconnectByClient", "ConnectionLost", "ShuttingDown").
  virtual void OnDisconnected(std::string_view /*cause*/) {}

  virtual void OnCreatedRoom() {}  // before OnJoinedRoom, for the room this client made
  virtual void OnJoinedRoom() {}   // the cache of the room follows as events
  // "NoMatch" is the ordinary answer when no room fits: create one.
  virtual void OnJoinRandomFailed(Reason /*reason*/) {}
  virtual void OnJoinRoomFailed(Reason /*reason*/, std::string_view /*detail*/) {}
  virtual void OnCreateRoomFailed(Reason /*reason*/, std::string_view /*detail*/) {}
  virtual void OnLeftRoom() {}

  virtual void OnPlayerEntered(int32_t /*actor*/) {}
  virtual void OnPlayerLeft(int32_t /*actor*/) {}
  virtual void OnMasterClientSwitched(int32_t /*newMaster*/) {}
  virtual void OnRoomPropertiesChanged() {}

  // Make the object: its view id and owner are known before any of its components exist.
  virtual void OnInstantiate(const NetworkObjectInfo& /*object*/) {}
  virtual void OnDestroy(int32_t /*viewId*/) {}
  virtual void OnRoomMessage(const RoomMessage& /*message*/) {}
  // Time to write the motion of the objects this client controls (RoomClient::WriteMotion).
  virtual void OnSerialize() {}
  // The latest motion record of a remote object; older ones never arrive after a newer one.
  virtual void OnMotion(int32_t /*sender*/, int32_t /*viewId*/, std::string_view /*bytes*/) {}
  // The service refused an operation on a view (a modified or out-of-date client).
  virtual void OnOperationRefused(PacketType /*operation*/, Reason /*reason*/, int32_t /*viewId*/) {}
};

}  // namespace flipstick::net
