#pragma once
// The one place that writes the game's time scale. Only the pause stops game time; leaving it
// (the resume button, a panel that closes a pause, a scene left while paused) puts it back.
// Fades and rewarded videos run on unscaled time and leave it alone.
namespace flipstick {

class Engine;

namespace game_speed {
void Stop(Engine& engine);
void Normal(Engine& engine);
bool Stopped(Engine& engine);
}  // namespace game_speed

}  // namespace flipstick
