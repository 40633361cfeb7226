#pragma once
// The room client's detailed connection state. Each name starts with a capital letter and is
// written in words run together, so a label can put a space before every capital.
#include <cstdint>

namespace flipstick::net {

enum class ConnectionState : uint8_t {
  Disconnected,
  PingingRegions,        // connecting to every configured region, timing each answer
  StartingLocalService,  // nothing answered on the loopback default: hosting it here
  ConnectingToServer,
  Authenticating,        // connected, Hello sent, waiting for Welcome
  ConnectedToServer,     // ready to create or join a room
  JoiningRoom,
  CreatingRoom,
  Joined,
  LeavingRoom,
  Disconnecting,
};

const char* StateName(ConnectionState state);

}  // namespace flipstick::net
