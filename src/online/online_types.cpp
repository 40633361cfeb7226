/*
 * Ties the online component classes to the names content uses for them, so a class can be renamed
 * in code as long as its string stays the same.
 */
#include "online/online_types.h"

#include "online/connection_labels.h"
#include "online/matchmaking.h"
#include "online/network_view.h"
#include "online/room_players.h"
#include "platform/content/component_types.h"

namespace flipstick {

void RegisterOnlineTypes(ComponentTypes& types) {
  types.Register<NetworkView>("NetworkView");
  types.Register<NetworkSmoothing>("NetworkSmoothing");
  types.Register<NetworkRigidbody>("NetworkRigidbody");
  types.Register<Matchmaking>("Matchmaking");
  types.Register<RoomPlayers>("RoomPlayers");
  types.Register<ConnectionStatusLabel>("ConnectionStatusLabel");
  // Content says PingLabel here, not the class name.
  types.Register<PingLabelWriter>("PingLabel");
}

}  // namespace flipstick
