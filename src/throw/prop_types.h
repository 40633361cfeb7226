#pragma once
namespace flipstick {
class ComponentTypes;
// Destroy mode (spawner, targets, end zone, explosion), hazards and road props.
void RegisterPropTypes(ComponentTypes& types);
}  // namespace flipstick
