/*
 * Switches the engine clock's time scale between 0 and 1.
 */
#include "profile/game_speed.h"

#include "platform/scene/engine.h"

namespace flipstick::game_speed {

void Stop(Engine& engine) { engine.clock().set_timeScale(0.0f); }
void Normal(Engine& engine) { engine.clock().set_timeScale(1.0f); }
// Anything but exactly 1 counts as stopped, even 0.5.
bool Stopped(Engine& engine) { return engine.clock().timeScale() != 1.0f; }

}  // namespace flipstick::game_speed
