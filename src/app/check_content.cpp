#include "app/check_content.h"

#include "app/game_types.h"
#include <utility>
#include <vector>

#include "platform/ads/house_ads.h"
#include "platform/audio/audio.h"
#include "platform/app/app_config.h"
#include "platform/content/component_types.h"
#include "platform/content/content_error.h"
#include "platform/content/content_library.h"
#include "platform/physics/physics_system.h"
#include "platform/preferences/preferences.h"
#include "platform/scene/engine.h"

namespace flipstick {
namespace {

namespace fs = std::filesystem;

// A clip plays from content/sounds/NAME.wav: the file must be there and be a WAV.
bool ClipPlays(const fs::path& contentDir, std::string_view clip) {
  return WavSeconds(ContentFile(contentDir / "sounds", clip, ".wav")) > 0.0f;
}

// Every clip an AudioSource names in a scene or template file. The walk keeps its own stack, so
// no depth of nesting can overflow the program's.
void CheckClipsIn(const fs::path& contentDir, const std::string& file, const Json& root, std::vector<std::string>& errors) {
  std::vector<std::pair<const Json*, std::string>> pending{{&root, ""}};
  while (!pending.empty()) {
    auto [json, pointer] = std::move(pending.back());
    pending.pop_back();
    if (json->is_array()) {
      for (size_t i = 0; i < json->size(); ++i) pending.emplace_back(&(*json)[i], pointer + "/" + std::to_string(i));
      continue;
    }
    if (!json->is_object()) continue;
    const auto type = json->find("type");
    const auto clip = json->find("clip");
    if (type != json->end() && *type == "AudioSource" && clip != json->end() && clip->is_string() &&
        !clip->get<std::string>().empty() && !ClipPlays(contentDir, clip->get<std::string>())) {
      errors.push_back(ContentError{file, pointer + "/clip",
                                    "expected a clip in content/sounds; \"" + clip->get<std::string>() +
                                        ".wav\" is missing or not a WAV file"}.ToString());
    }
    for (const char* key : {"objects", "components", "children"}) {
      if (const auto it = json->find(key); it != json->end()) pending.emplace_back(&*it, pointer + "/" + key);
    }
  }
}

// content/sounds/sounds.json lists the clips the WAV files are made from: each must have its file.
void CheckSoundList(const fs::path& contentDir, ContentLibrary& library, std::vector<std::string>& errors) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(contentDir / "sounds" / "sounds.json", ec))) return;
  std::vector<ContentError> loadErrors;
  const Json* list = library.Load("sounds/sounds.json", loadErrors);
  for (const ContentError& e : loadErrors) errors.push_back(e.ToString());
  if (!list) return;
  const auto clips = list->find("clips");
  if (!list->is_object() || clips == list->end() || !clips->is_object()) {
    errors.push_back(ContentError{"sounds/sounds.json", "/clips", "expected an object of clips by name"}.ToString());
    return;
  }
  for (const auto& [name, layers] : clips->items()) {
    if (!ClipPlays(contentDir, name))
      errors.push_back(ContentError{"sounds/sounds.json", "/clips/" + name,
                                    "expected " + name + ".wav beside this file (scripts/make_sounds.py makes it)"}
                           .ToString());
  }
}

}  // namespace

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
  ContentLibrary& library = engine.content();
  CheckSoundList(contentDir, library, check.errors);
  std::vector<ContentError> ignored;  // each file's own errors are listed above already
  for (const std::string& name : library.SceneNames()) {
    const std::string file = "scenes/" + name + ".json";
    if (const Json* json = library.Load(file, ignored)) CheckClipsIn(contentDir, file, *json, check.errors);
  }
  for (const std::string& name : library.TemplateNames()) {
    const std::string file = "templates/" + name + ".json";
    if (const Json* json = library.Load(file, ignored)) CheckClipsIn(contentDir, file, *json, check.errors);
  }
  return check;
}

}  // namespace flipstick
