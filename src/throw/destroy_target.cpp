/*
 * Launches a target with a force chosen by its lane and a random spin, then settles what a
 * player's hit does. Offline the target destroys itself and explodes on the spot. Online the hit
 * only sends a room message, and the handler for it removes and explodes the target on the peers.
 * Scoring follows in both cases, but only for the match's current player object.
 */
#include "throw/destroy_target.h"

#include "core/random.h"
#include "platform/content/component_types.h"
#include "platform/physics/contact.h"
#include "platform/physics/rigid_body.h"
#include "platform/scene/engine.h"
#include "profile/sound_manager.h"
#include "throw/play_feel.h"
#include "throw/player_contact.h"
#include "throw/throw_object.h"
#include "online/network_view.h"
#include "online/room_link.h"

namespace flipstick {

void DestroyTarget::OnCreate() {
  if (!IsOnlineMatch()) return RemoveNetworkComponents(object());
  // The name must stay the same as the one DestroyMultiplayer_RPC sends, or the message finds no
  // handler.
  if (NetworkView* view = GetComponent<NetworkView>())
    view->On("DestroyMultiplayer", this, &DestroyTarget::DestroyMultiplayer);
}

Vec3 DestroyTarget::DrawLaunchForce(Lane lane) {
  Vec3 f{0.0f};
  switch (lane) {
    case Lane::Back:  // up and towards -x
      f.x = static_cast<float>(Random::Range(-2100, -2300));
      f.y = static_cast<float>(Random::Range(7000, 11000));
      break;
    case Lane::Ahead:  // up and towards +x
      f.x = static_cast<float>(Random::Range(1500, 3200));
      f.y = static_cast<float>(Random::Range(4500, 7000));
      break;
    case Lane::Flat:  // only along x
      f.x = static_cast<float>(Random::Range(-750, 750));
      break;
  }
  return f;
}

Vec3 DestroyTarget::DrawLaunchTorque() {
  Vec3 t{0.0f};
  t.x = static_cast<float>(Random::Range(0, 100000));
  t.y = static_cast<float>(Random::Range(0, 100000));
  t.z = static_cast<float>(Random::Range(0, 100000));
  return t;
}

void DestroyTarget::OnStart() {
  // Taken before the ownership check, so copies that are not launched here still hold their body.
  rigidbody = GetComponent<RigidBody>();
  // Online, copies on the other peers move only by what the room replicates.
  if (!OwnsRoomObjects()) return;
  const Vec3 force = DrawLaunchForce(lane);
  const Vec3 torque = DrawLaunchTorque();
  if (RigidBody* body = rigidbody.get()) {
    body->AddForce(force);
    body->AddTorque(torque);
  }
}

void DestroyTarget::Explode(Engine& engine, const Vec3& position) {
  const MatchLink* match = MatchLink::Current();
  // Without a match or an explosion template nothing is shown; callers need not check.
  if (!match || match->explosionTemplate().empty()) return;
  const float angle = static_cast<float>(Random::Range(0, 360));
  engine.Instantiate(match->explosionTemplate(), position, FromEulerDegrees(Vec3(angle, 0.0f, 0.0f)));
}

void DestroyTarget::OnContactBegin(const Contact& contact) {
  if (spent_) return;
  Object* playerObject = TouchingPlayerObject(contact.otherObject, contact.otherBody);
  if (!playerObject) return;

  if (!IsOnlineMatch()) {
    // Set before the scoring below, so a further contact with the same target returns at the top
    // and cannot score twice.
    spent_ = true;
    const Vec3 position = transform().position();
    engine().Destroy(&object());
    Explode(engine(), position);
  } else {
    DestroyMultiplayer_RPC();
  }

  MatchLink* match = MatchLink::Current();
  ThrowObject* player = playerObject->GetComponent<ThrowObject>();
  // Any player object blows the target up, but one that is no longer the match's current object
  // earns nothing.
  if (!match || !player || match->player() != player) return;
  if (SoundManager* sound = SoundManager::Instance()) sound->PlaySoundCoin();
  if (PlayFeel* feel = PlayFeel::Instance()) feel->TargetHit(transform().position());
  match->AddDestroyHit();
  // The player's own reference may still be unset, so the component is looked up instead.
  RigidBody* body = player->rigidbody ? player->rigidbody.get() : player->GetComponent<RigidBody>();
  if (body) {
    body->set_freezeRotation(false);
    Constraints c = body->constraints();
    // Clears only the rotation bits; any position freezes in the mask stay as they were.
    c.mask &= static_cast<uint8_t>(~Constraints::kFreezeRotation);
    body->set_constraints(c);
  }
  // DestroyEndZone reads this offline: with it set, the current object can reach the zone without
  // ending play.
  player->hitTarget = true;
}

void DestroyTarget::DestroyMultiplayer(int idView) {
  const auto own = ViewIdOf(object());
  // The message carries the view id of the target that was hit; a copy with another id, or none,
  // ignores it.
  if (!own || *own != idView) return;
  const Vec3 position = transform().position();
  RoomLink* room = RoomLink::Current();
  if (room && room->IsMasterClient()) room->DestroyRoomObject(object());
  Explode(engine(), position);
}

void DestroyTarget::DestroyMultiplayer_RPC() {
  RoomLink* room = RoomLink::Current();
  if (!room) return;
  if (const auto id = ViewIdOf(object())) room->SendToAll(object(), "DestroyMultiplayer", {*id}, false);
}

void DestroyTarget::Describe(TypeBuilder<DestroyTarget>& t) {
  t.Field("lane", &DestroyTarget::lane).Field("rigidbody", &DestroyTarget::rigidbody);
}

}  // namespace flipstick
