#include "throw/prop_types.h"

#include "platform/content/component_types.h"
#include "throw/death_object.h"
#include "throw/destroy_object.h"
#include "throw/explosion_puff.h"
#include "throw/handle_random.h"
#include "throw/destroy_target.h"
#include "throw/object_movement.h"
#include "throw/object_rotation.h"
#include "throw/target_spawner.h"
#include "throw/destroy_end_zone.h"

namespace flipstick {

void RegisterPropTypes(ComponentTypes& types) {
  types.Register<TargetSpawner>("TargetSpawner");
  types.Register<DestroyTarget>("DestroyTarget");
  types.Register<DestroyEndZone>("DestroyEndZone");
  types.Register<DeathObject>("DeathObject");
  types.Register<ExplosionPuff>("ExplosionPuff");
  types.Register<ObjectMovement>("ObjectMovement");
  types.Register<ObjectRotation>("ObjectRotation");
  types.Register<DestroyObject>("DestroyObject");
  types.Register<HandleRandom>("HandleRandom");
}

}  // namespace flipstick
