/*
 * Binds the component classes to the string names by which ComponentTypes knows them. The strings
 * are written by hand, so renaming a class does not change its registered name, and a new
 * component needs both its include and a line in the function.
 */
#include "profile/profile_types.h"

#include "platform/content/component_types.h"
#include "profile/splash_logo.h"
#include "profile/name_entry.h"
#include "profile/menu_manager.h"
#include "profile/more_games_popup.h"
#include "profile/level_grid.h"
#include "profile/quality_setting.h"
#include "profile/records_panel.h"
#include "profile/skin_carousel.h"
#include "profile/sound_manager.h"
#include "profile/swipe.h"
#include "profile/tutorial.h"
#include "profile/ui_helpers.h"

namespace flipstick {

void RegisterProfileTypes(ComponentTypes& types) {
  types.Register<SplashLogo>("SplashLogo");
  types.Register<SoundManager>("SoundManager");
  types.Register<ClosablePanel>("ClosablePanel");
  types.Register<FpsLabel>("FpsLabel");
  types.Register<QuitOnEscapeOrBack>("QuitOnEscapeOrBack");
  types.Register<MenuManager>("MenuManager");
  types.Register<LevelGrid>("LevelGrid");
  types.Register<SkinCarousel>("SkinCarousel");
  types.Register<Swipe>("Swipe");
  // SkinPrice is declared beside SkinCarousel in skin_carousel.h, so it has no include of its own;
  // PostProcessProfiles comes from quality_setting.h in the same way.
  types.Register<SkinPrice>("SkinPrice");
  types.Register<NameEntry>("NameEntry");
  types.Register<Tutorial>("Tutorial");
  types.Register<QualitySetting>("QualitySetting");
  types.Register<PostProcessProfiles>("PostProcessProfiles");
  types.Register<MoreGamesPopup>("MoreGamesPopup");
  types.Register<RecordsPanel>("RecordsPanel");
}

}  // namespace flipstick
