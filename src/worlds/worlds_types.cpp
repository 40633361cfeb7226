/*
 * Ties the type names that scene data uses to their component classes, so a string changed here no
 * longer matches scenes that still use the old name.
 */
#include "worlds/worlds_types.h"

#include "platform/content/component_types.h"
#include "worlds/scenery_rows.h"
#include "worlds/leapfrog_backdrop.h"
#include "worlds/road_builder.h"
#include "worlds/backdrop_element.h"
#include "worlds/backdrop_trigger.h"

namespace flipstick {

void RegisterWorldsTypes(ComponentTypes& types) {
  types.Register<RoadBuilder>("RoadBuilder");
  types.Register<SceneryRows>("SceneryRows");
  types.Register<LeapfrogBackdrop>("LeapfrogBackdrop");
  types.Register<BackdropElement>("BackdropElement");
  types.Register<BackdropTrigger>("BackdropTrigger");
}

}  // namespace flipstick
