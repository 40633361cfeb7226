/*
 * Turns each connection state into a fixed text label. The labels are string literals, so the
 * returned pointer stays valid for the whole run and nobody frees it.
 */
#include "platform/network/connection_state.h"

namespace flipstick::net {

const char* StateName(ConnectionState state) {
  switch (state) {
    case ConnectionState::Disconnected: return "Disconnected";
    case ConnectionState::PingingRegions: return "PingingRegions";
    case ConnectionState::StartingLocalService: return "StartingLocalService";
    case ConnectionState::ConnectingToServer: return "ConnectingToServer";
    case ConnectionState::Authenticating: return "Authenticating";
    case ConnectionState::ConnectedToServer: return "ConnectedToServer";
    case ConnectionState::JoiningRoom: return "JoiningRoom";
    case ConnectionState::CreatingRoom: return "CreatingRoom";
    case ConnectionState::Joined: return "Joined";
    case ConnectionState::LeavingRoom: return "LeavingRoom";
    case ConnectionState::Disconnecting: return "Disconnecting";
  }
  // Reached by a value outside the enum, such as a cast integer. With no default in the switch, a
  // compiler can warn about a state without a label.
  return "Disconnected";
}

}  // namespace flipstick::net
