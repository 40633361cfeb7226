/*
 * Compares the x positions of player and prop each frame while an offline match has a player.
 */
#include "throw/remove_when_passed.h"
#include "platform/content/component_types.h"

#include "platform/scene/engine.h"
#include "throw/throw_object.h"

namespace flipstick {

void RemoveWhenPassed::OnFrame() {
  const MatchLink* match = MatchLink::Current();
  if (!match || match->mode().online) return;
  const ThrowObject* player = match->player();
  if (!player) return;
  // The difference is signed, so a prop still ahead stays: 5 - 30 is -25.
  if (player->transform().position().x - transform().position().x > kBehindDistance) engine().Destroy(&object());
}

}  // namespace flipstick
