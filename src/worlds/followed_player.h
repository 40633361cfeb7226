#pragma once
// The player object a world generator lays ahead of. Should the object be replaced (destroy
// mode replaces it after every hit), the match manager's current one is followed instead of
// a destroyed object.
#include "platform/scene/object.h"

namespace flipstick {

Object* FollowedPlayer(Ref<Object>& player);

}  // namespace flipstick
