#include "match/match_types.h"

#include "match/game_manager_gameplay1.h"
#include "platform/content/component_types.h"
#include "throw/follow_camera.h"
#include "throw/template_data.h"
#include "throw/throw_object.h"

namespace flipstick {

void RegisterMatchTypes(ComponentTypes& types) { types.Register<GameManagerGameplay1>("GameManagerGameplay1"); }

}  // namespace flipstick
