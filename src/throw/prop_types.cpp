#include "throw/prop_types.h"

#include "platform/content/component_types.h"
#include "throw/death_object.h"
#include "throw/destroy_object.h"
#include "throw/explosion_puff.h"
#include "throw/handle_random.h"
#include "throw/object_gameplay4.h"
#include "throw/object_movement.h"
#include "throw/object_rotation.h"
#include "throw/spawn_object.h"
#include "throw/trigger_end_game_gameplay4.h"

namespace flipstick {

void RegisterPropTypes(ComponentTypes& types) {
  types.Register<SpawnObject>("SpawnObject");
  types.Register<ObjectGameplay4>("ObjectGameplay4");
  types.Register<TriggerEndGameGameplay4>("TriggerEndGameGameplay4");
  types.Register<DeathObject>("DeathObject");
  types.Register<ExplosionPuff>("ExplosionPuff");
  types.Register<ObjectMovement>("ObjectMovement");
  types.Register<ObjectRotation>("ObjectRotation");
  types.Register<DestroyObject>("DestroyObject");
  types.Register<HandleRandom>("HandleRandom");
}

}  // namespace flipstick
