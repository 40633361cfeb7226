#pragma once
namespace flipstick {
class ComponentTypes;
// The component types of online play that content may name.
void RegisterOnlineTypes(ComponentTypes& types);
}  // namespace flipstick
