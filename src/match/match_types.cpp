/*
 * Makes three match components known to the component table, each under the text name given beside
 * its class.
 */
#include "match/match_types.h"

#include "match/match_hud.h"
#include "match/match_manager.h"
#include "match/race_progress.h"
#include "platform/content/component_types.h"

namespace flipstick {

void RegisterMatchTypes(ComponentTypes& types) {
  types.Register<MatchManager>("MatchManager");
  types.Register<MatchHud>("MatchHud");
  types.Register<RaceProgress>("RaceProgress");
}

}  // namespace flipstick
