/*
 * Offline, destroys its object once the main player is more than kBehindDistance past it along +x;
 * online, or without a match or player, it does nothing.
 */
#include "throw/destroy_object.h"

#include "match/game_manager_gameplay1.h"
#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

void DestroyObject::OnFrame() {
  const GameManagerGameplay1* match = GameManagerGameplay1::Instance();
  if (!match || match->statusNetwork != StatusNetwork::Offline) return;
  const ThrowObject* player = match->mainPlayer.get();
  if (!player) return;
  if (player->transform().position().x - transform().position().x > kBehindDistance) engine().Destroy(&object());
}

}  // namespace flipstick
