#pragma once
namespace flipstick {
class ComponentTypes;
// Registers the menu, profile and start-up components.
void RegisterProfileTypes(ComponentTypes& types);
}  // namespace flipstick
