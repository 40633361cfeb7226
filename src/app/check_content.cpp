#include "app/check_content.h"

#include "app/game_types.h"
#include <fstream>
#include <string_view>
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

// A picture is drawn from content/pictures/NAME.png: the file must be there and be a PNG.
bool PictureLoads(const fs::path& contentDir, std::string_view picture) {
  const fs::path file = ContentFile(contentDir / "pictures", picture, ".png");
  if (file.empty()) return false;
  char signature[8] = {};
  std::ifstream(file, std::ios::binary).read(signature, sizeof signature);
  return std::string_view(signature, sizeof signature) == "\x89PNG\r\n\x1a\n";
}

// The files a component of a scene or template names: a sound source's clip, an image's
// picture. The walk keeps its own stack, so no depth of nesting can overflow the program's.
void CheckNamedFilesIn(const fs::path& contentDir, const std::string& file, const Json& root,
                       std::vector<std::string>& errors) {
  struct Named {
    const char* type;
    const char* field;  // also what the file is called: a clip, a picture
    const char* folder;
    const char* extension;
    const char* format;
    bool (*loads)(const fs::path&, std::string_view);
  };
  static constexpr Named kNamed[] = {
      {"AudioSource", "clip", "sounds", ".wav", "WAV", &ClipPlays},
      {"Image", "picture", "pictures", ".png", "PNG", &PictureLoads},
  };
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
    for (const Named& named : kNamed) {
      const auto name = json->find(named.field);
      if (type == json->end() || *type != named.type || name == json->end() || !name->is_string()) continue;
      const std::string value = name->get<std::string>();
      if (value.empty() || named.loads(contentDir, value)) continue;
      errors.push_back(ContentError{file, pointer + "/" + named.field,
                                    std::string("expected a ") + named.field + " in content/" + named.folder + "; \"" +
                                        value + named.extension + "\" is missing or not a " + named.format + " file"}
                           .ToString());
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
    if (const Json* json = library.Load(file, ignored)) CheckNamedFilesIn(contentDir, file, *json, check.errors);
  }
  for (const std::string& name : library.TemplateNames()) {
    const std::string file = "templates/" + name + ".json";
    if (const Json* json = library.Load(file, ignored)) CheckNamedFilesIn(contentDir, file, *json, check.errors);
  }
  return check;
}

}  // namespace flipstick
