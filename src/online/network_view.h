#pragma once
// The components that make a player object or a target known to the peers of a room: the
// view (platform/room/network_view.h) and the two that carry its motion (network_motion.h).
// Offline play removes all three before the object's first frame.
#include "online/network_motion.h"
#include "platform/room/network_view.h"
