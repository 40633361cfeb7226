/*
 * Counts a death on a player object that touches this one and, offline, sets its status to End at
 * once. Online only the main player's own peer counts; the active scene's name then decides
 * between ending play here and sending "SetDeathPlayer".
 */
#include "throw/death_object.h"

#include "core/names.h"
#include "platform/physics/contact.h"
#include "platform/scene/engine.h"
#include "throw/player_contact.h"
#include "throw/throw_object.h"
#include "worlds/room_link.h"

namespace flipstick {

void DeathObject::OnContactBegin(const Contact& contact) {
  ThrowObject* player = TouchingPlayer(contact.otherObject, contact.otherBody);
  if (!player) return;
  if (!IsOnlineMatch()) {
    player->countDeath += 1;
    player->statusPlayer = StatusPlayer::End;
    return;
  }
  // Online each peer decides for its own player only.
  if (!player->isMainPlayer) return;
  player->countDeath += 1;
  RoomLink* room = RoomLink::Current();
  const auto id = ViewIdOf(player->object());
  if (engine().activeScene().name() == scenes::kDestroyOnline) {
    // Ends this device's play only; nothing is announced.
    player->statusPlayer = StatusPlayer::End;
  } else if (room && id) {
    room->SendToAll(player->object(), "SetDeathPlayer", {*id}, false);
  }
  // Runs after either branch, so the raised total is sent in the destroy scene as well.
  if (room && id) room->SendToAll(player->object(), "SyncDeath", {*id, player->countDeath}, false);
}

}  // namespace flipstick
