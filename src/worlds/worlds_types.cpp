#include "worlds/worlds_types.h"

#include "platform/content/component_types.h"
#include "worlds/dynamic_background1.h"
#include "worlds/dynamic_background2.h"
#include "worlds/dynamic_map.h"
#include "worlds/element_background.h"
#include "worlds/trigger_background.h"

namespace flipstick {

void RegisterWorldsTypes(ComponentTypes& types) {
  types.Register<DynamicMap>("DynamicMap");
  types.Register<DynamicBackground1>("DynamicBackground1");
  types.Register<DynamicBackground2>("DynamicBackground2");
  types.Register<ElementBackground>("ElementBackground");
  types.Register<TriggerBackground>("TriggerBackground");
}

}  // namespace flipstick
