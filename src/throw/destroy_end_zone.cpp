/*
 * Takes player objects by trigger or solid contact, but targets by solid contact alone. For the
 * local player's object it sets a flag online, and offline ends play or removes a replaced object.
 * A target offline ends the current player's play and explodes here; online it is removed through
 * its own room message.
 */
#include "throw/destroy_end_zone.h"
#include "platform/content/component_types.h"

#include "core/names.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "throw/destroy_target.h"
#include "throw/player_contact.h"
#include "throw/throw_object.h"
#include "online/room_link.h"

namespace flipstick {

void DestroyEndZone::PlayerReached(ThrowObject& player, bool byTrigger) {
  if (!player.isLocalPlayer) return;
  if (IsOnlineMatch()) {
    player.hitTarget = true;
    return;
  }
  const MatchLink* match = MatchLink::Current();
  const bool isCurrent = match && match->player() == &player;
  // A current object that has already hit a target matches neither branch and is left alone.
  if (!player.hitTarget && isCurrent) {
    player.EndPlay();
  } else if (byTrigger && player.hitTarget && !isCurrent) {
    // A spent object that scored and has been replaced already.
    player.engine().Destroy(&player.object());
  }
}

void DestroyEndZone::OnTriggerEnter(const TriggerContact& trigger) {
  if (ThrowObject* player = TouchingPlayer(trigger.otherObject, trigger.otherBody)) PlayerReached(*player, true);
}

void DestroyEndZone::OnContactBegin(const Contact& contact) {
  if (ThrowObject* player = TouchingPlayer(contact.otherObject, contact.otherBody)) {
    PlayerReached(*player, false);
    return;
  }
  Object* target = contact.otherObject;
  // The touched object may be an untagged child of the target, so the object holding the body is
  // tried next.
  if (target && !target->CompareTag(tags::kDestroyTarget) && contact.otherBody)
    target = &contact.otherBody->object();
  if (!target || !target->CompareTag(tags::kDestroyTarget)) return;

  if (IsOnlineMatch()) {
    if (DestroyTarget* t = target->GetComponent<DestroyTarget>()) t->DestroyMultiplayer_RPC();
    return;
  }
  if (const MatchLink* match = MatchLink::Current())
    if (ThrowObject* player = match->player()) player->EndPlay();
  // Read before the target is destroyed, because the explosion still needs the place.
  const Vec3 position = target->transform().position();
  engine().Destroy(target);
  DestroyTarget::Explode(engine(), position);
}

}  // namespace flipstick
