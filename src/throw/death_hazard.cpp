/*
 * Adds a death to a player object that touches this one, then stops its play. Offline both happen
 * directly on the object; online only the player's own peer acts, ending play locally in destroy
 * mode and sending "SetDeathPlayer" to the room in other modes.
 */
#include "throw/death_hazard.h"
#include "platform/content/component_types.h"

#include "platform/physics/contact.h"
#include "platform/scene/engine.h"
#include "throw/player_contact.h"
#include "throw/throw_object.h"
#include "online/room_link.h"

namespace flipstick {

void DeathHazard::OnContactBegin(const Contact& contact) {
  ThrowObject* player = TouchingPlayer(contact.otherObject, contact.otherBody);
  if (!player) return;
  if (!IsOnlineMatch()) {
    player->deaths += 1;
    player->EndPlay();
    return;
  }
  // Online each peer decides for its own player only.
  if (!player->isLocalPlayer) return;
  player->deaths += 1;
  RoomLink* room = RoomLink::Current();
  const auto id = ViewIdOf(player->object());
  const MatchLink* match = MatchLink::Current();
  if (match && match->mode().is(GameMode::Destroy)) {
    // Ends this device's play only; nothing is announced.
    player->EndPlay();
  } else if (room && id) {
    room->SendToAll(player->object(), "SetDeathPlayer", {*id}, false);
  }
  // Sent in destroy mode too, with the total already raised above, not a step to add.
  if (room && id) room->SendToAll(player->object(), "SyncDeath", {*id, player->deaths}, false);
}

}  // namespace flipstick
