/*
 * Registers the throw components, each under a string equal to its class name. The strings are
 * separate literals, so renaming a class leaves its registered name as it was until the string is
 * changed too.
 */
#include "throw/throw_types.h"

#include "platform/content/component_types.h"
#include "throw/follow_camera.h"
#include "throw/play_feel.h"
#include "throw/contact_part.h"
#include "throw/landing_bounce.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

void RegisterThrowTypes(ComponentTypes& types) {
  types.Register<ThrowObject>("ThrowObject");
  types.Register<ContactPart>("ContactPart");
  types.Register<LandingBounce>("LandingBounce");
  types.Register<FollowCamera>("FollowCamera");
  types.Register<PlayFeel>("PlayFeel");
  types.Register<SkinFamilies>("SkinFamilies");
  types.Register<StartPoses>("StartPoses");
  types.Register<PiecePlacement>("PiecePlacement");
}

}  // namespace flipstick
