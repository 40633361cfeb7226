/*
 * Binds the destroy-mode, hazard and road prop classes to the strings they are registered under.
 */
#include "throw/prop_types.h"

#include "platform/content/component_types.h"
#include "throw/death_hazard.h"
#include "throw/remove_when_passed.h"
#include "throw/explosion_puff.h"
#include "throw/random_variant.h"
#include "throw/destroy_target.h"
#include "throw/sliding_prop.h"
#include "throw/spinning_prop.h"
#include "throw/target_spawner.h"
#include "throw/destroy_end_zone.h"

namespace flipstick {

// The string is independent of the class name: renaming a class in C++ leaves it unchanged, and
// data that names a type by its string relies on it staying the same.
void RegisterPropTypes(ComponentTypes& types) {
  types.Register<TargetSpawner>("TargetSpawner");
  types.Register<DestroyTarget>("DestroyTarget");
  types.Register<DestroyEndZone>("DestroyEndZone");
  types.Register<DeathHazard>("DeathHazard");
  types.Register<ExplosionPuff>("ExplosionPuff");
  types.Register<SlidingProp>("SlidingProp");
  types.Register<SpinningProp>("SpinningProp");
  types.Register<RemoveWhenPassed>("RemoveWhenPassed");
  types.Register<RandomVariant>("RandomVariant");
}

}  // namespace flipstick
