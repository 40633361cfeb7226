#pragma once
namespace flipstick {
class ComponentTypes;
// The thrown object, its contact parts, the follow camera, the swipe reader and the template
// data components.
void RegisterThrowTypes(ComponentTypes& types);
}  // namespace flipstick
