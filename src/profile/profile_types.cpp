#include "profile/profile_types.h"

#include "platform/content/component_types.h"
#include "profile/background_logo.h"
#include "profile/creator_playername.h"
#include "profile/menu_manager.h"
#include "profile/popup_ads.h"
#include "profile/select_level.h"
#include "profile/setting_quality.h"
#include "profile/skin_modify.h"
#include "profile/sound_manager.h"
#include "profile/swipe.h"
#include "profile/tutorial.h"
#include "profile/ui_helpers.h"

namespace flipstick {

void RegisterProfileTypes(ComponentTypes& types) {
  types.Register<BackgroundLogo>("BackgroundLogo");
  types.Register<SoundManager>("SoundManager");
  types.Register<UIPanel>("UIPanel");
  types.Register<ShowFPS>("ShowFPS");
  types.Register<QuitOnEscapeOrBack>("QuitOnEscapeOrBack");
  types.Register<MenuManager>("MenuManager");
  types.Register<SelectLevel>("SelectLevel");
  types.Register<SkinModify>("SkinModify");
  types.Register<Swipe>("Swipe");
  types.Register<PriceWeapon>("PriceWeapon");
  types.Register<CreatorPlayername>("CreatorPlayername");
  types.Register<Tutorial>("Tutorial");
  types.Register<SettingQuality>("SettingQuality");
  types.Register<ListVolume>("ListVolume");
  types.Register<PopupAds>("PopupAds");
}

}  // namespace flipstick
