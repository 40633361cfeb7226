#include "app/check_content.h"

#include "app/game_types.h"
#include "platform/ads/house_ads.h"
#include "platform/app/app_config.h"
#include "platform/content/component_types.h"
#include "platform/content/content_error.h"
#include "platform/content/content_library.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"

namespace flipstick {

ContentCheck CheckAllContent(const std::filesystem::path& contentDir) {
  ContentCheck check;
  Engine engine(EngineConfig{contentDir, Vec2(1080, 2340), Preferences::InMemory()});
  RegisterAllTypes(engine.types());
  InstallPhysics(engine);
  for (const ContentError& e : engine.CheckContent()) check.errors.push_back(e.ToString());
  check.scenes = engine.content().SceneNames().size();
  check.templates = engine.content().TemplateNames().size();
  // At start a bad setting or creative only costs a warning; here it is an error like any other.
  AppConfig::Load(contentDir / "config.json", check.errors);
  check.creatives = LoadHouseAdCreatives(contentDir / "ads", check.errors).size();
  return check;
}

}  // namespace flipstick
