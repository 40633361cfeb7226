/*
 * Fills the engine's type table before a scene loads, first with the platform's types and then
 * with the game's own.
 */
#include "app/game_types.h"

#include "ads/ads_types.h"
#include "app/former_names.h"
#include "match/match_types.h"
#include "platform/content/component_types.h"
#include "platform/effects/effects.h"
#include "platform/physics/physics_system.h"
#include "platform/render/mesh_renderer.h"
#include "platform/widgets/widgets.h"
#include "online/online_types.h"
#include "profile/profile_types.h"
#include "throw/prop_types.h"
#include "throw/throw_types.h"
#include "worlds/worlds_types.h"

namespace flipstick {

void RegisterAllTypes(ComponentTypes& types) {
  RegisterWidgetTypes(types);
  RegisterPhysicsTypes(types);
  RegisterRenderTypes(types);
  RegisterEffectTypes(types);
  RegisterProfileTypes(types);
  RegisterThrowTypes(types);
  RegisterMatchTypes(types);
  RegisterOnlineTypes(types);
  RegisterPropTypes(types);
  RegisterWorldsTypes(types);
  RegisterAdsTypes(types);
  // Comes last because each former name is checked against the names registered so far, so a
  // module added below this line would be reported as missing.
  RegisterFormerNames(types);
}

}  // namespace flipstick
