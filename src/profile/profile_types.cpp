#include "profile/profile_types.h"

#include "platform/content/component_types.h"
#include "profile/background_logo.h"

namespace flipstick {

void RegisterProfileTypes(ComponentTypes& types) { types.Register<BackgroundLogo>("BackgroundLogo"); }

}  // namespace flipstick
