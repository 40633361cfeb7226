#pragma once
namespace flipstick {
class ComponentTypes;
// Registers the match manager and the other match-flow components.
void RegisterMatchTypes(ComponentTypes& types);
}  // namespace flipstick
