#include "app/game_types.h"

#include "platform/content/component_types.h"
#include "platform/widgets/widgets.h"
#include "profile/profile_types.h"

namespace flipstick {

void RegisterAllTypes(ComponentTypes& types) {
  RegisterWidgetTypes(types);
  RegisterProfileTypes(types);
}

}  // namespace flipstick
