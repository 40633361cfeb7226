#pragma once
namespace flipstick {
class ComponentTypes;
// The racing road generator and the scrolling backgrounds.
void RegisterWorldsTypes(ComponentTypes& types);
}  // namespace flipstick
