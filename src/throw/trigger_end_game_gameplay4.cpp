/*
 * Sets the current player object's status to End when it, or an object tagged kObjectGameplay4,
 * reaches this component's object. Both callbacks look for a player first and hand it to
 * PlayerReached; only a solid contact goes on to test for the tagged object. Online, the status is
 * left alone: the player is just flagged, and the tagged object is told to destroy itself.
 */
#include "throw/trigger_end_game_gameplay4.h"

#include "core/names.h"
#include "match/game_manager_gameplay1.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/object_gameplay4.h"
#include "throw/player_contact.h"
#include "throw/throw_object.h"
#include "worlds/room_link.h"

namespace flipstick {

void TriggerEndGameGameplay4::PlayerReached(ThrowObject& player, bool byTrigger) {
  if (!player.isMainPlayer) return;
  if (IsOnlineMatch()) {
    player.isSpawn = true;
    return;
  }
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  // Compared by address, so an object that the manager has already replaced cannot end the match
  // of its successor.
  const bool isCurrent = match && match->mainPlayer.get() == &player;
  if (!player.isSpawn && isCurrent) {
    player.statusPlayer = StatusPlayer::End;
  } else if (byTrigger && player.isSpawn && !isCurrent) {
    // A spent object that scored and has been replaced already.
    player.engine().Destroy(&player.object());
  }
}

void TriggerEndGameGameplay4::OnTriggerEnter(const TriggerContact& trigger) {
  if (ThrowObject* player = TouchingPlayer(trigger.otherObject, trigger.otherBody)) PlayerReached(*player, true);
}

void TriggerEndGameGameplay4::OnContactBegin(const Contact& contact) {
  if (ThrowObject* player = TouchingPlayer(contact.otherObject, contact.otherBody)) {
    PlayerReached(*player, false);
    return;
  }
  Object* target = contact.otherObject;
  // The tag may sit on the body's object instead of the touched part, so the body is tried second.
  if (target && !target->CompareTag(tags::kObjectGameplay4) && contact.otherBody)
    target = &contact.otherBody->object();
  if (!target || !target->CompareTag(tags::kObjectGameplay4)) return;

  if (IsOnlineMatch()) {
    if (ObjectGameplay4* t = target->GetComponent<ObjectGameplay4>()) t->DestroyMultiplayer_RPC();
    return;
  }
  GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  if (match && match->mainPlayer) match->mainPlayer->statusPlayer = StatusPlayer::End;
  // Read before Destroy, because the explosion needs the place after the target has been given up.
  const Vec3 position = target->transform().position();
  engine().Destroy(target);
  ObjectGameplay4::Explode(engine(), position);
}

}  // namespace flipstick
