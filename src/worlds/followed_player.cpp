#include "worlds/followed_player.h"

#include "match/game_manager_gameplay1.h"
#include "throw/throw_object.h"

namespace flipstick {

Object* FollowedPlayer(Ref<Object>& player) {
  if (!player) {
    if (GameManagerGameplay1* match = GameManagerGameplay1::Instance(); match && match->mainPlayer)
      player = &match->mainPlayer->object();
  }
  return player.get();
}

}  // namespace flipstick
