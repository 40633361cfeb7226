#pragma once
namespace flipstick {
class ComponentTypes;
// Every component type content may name: engine widgets and all game components.
void RegisterAllTypes(ComponentTypes& types);
}  // namespace flipstick
