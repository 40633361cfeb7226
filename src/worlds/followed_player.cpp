/*
 * Returns the referenced player object, first refilling an empty reference from the current match;
 * null if neither has one.
 */
#include "worlds/followed_player.h"

#include "throw/match_link.h"
#include "throw/throw_object.h"

namespace flipstick {

Object* FollowedPlayer(Ref<Object>& player) {
  if (!player) {
    if (const MatchLink* match = MatchLink::Current(); match && match->player()) player = &match->player()->object();
  }
  return player.get();
}

}  // namespace flipstick
