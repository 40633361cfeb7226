#pragma once
// Scenes and object templates as JSON content, loaded by name (see docs/content.md).
//   content/build.json           {"scenes": ["Splash", "Menu", ...]}: the build list and indices
//   content/scenes/NAME.json     {"environment": {...}, "objects": [object, ...]}, or
//                                {"extends": "BASE", ...}: BASE with these merged in (scene_extension.h)
//   content/templates/NAME.json  one object
// An object: {"name", "tag", "active", "position", "rotation" (Euler degrees), "scale",
// "components": [{"type": "TypeName", "enabled": bool, field: value, ...}], "children": [...]},
// or a template instance {"template": "NAME", and any of name/tag/active/position/rotation/scale}.
// References are paths: from the scene root in scenes, from the template's root in templates.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/content/content_error.h"
#include "platform/content/field_codec.h"

namespace flipstick {

class ComponentTypes;
class Scene;
class Transform;
struct PooledInstance;

// Whether a content name (a scene, template, clip or picture name, possibly with "/" folders)
// stays inside its content folder: not empty, not absolute, no "..", ".", "\\" or NUL.
bool IsContentName(std::string_view name);
// The file `folder`/`name``extension` when the name is a content name and the file a regular
// file (never a folder, or a FIFO that would block its reader); empty otherwise.
std::filesystem::path ContentFile(const std::filesystem::path& folder, std::string_view name, std::string_view extension);

class ContentLibrary;

// A scene built a step at a time, so that a build can be spread over frames (a scene kept
// ready to load again). Each step builds one root object and what it holds, or sets the fields
// of a few components; objects, components, fields and their order are as one
// ContentLibrary::BuildScene makes them, nothing created.
class SceneBuild {
 public:
  SceneBuild(ContentLibrary& library, std::string_view name, Scene& into);
  ~SceneBuild();
  SceneBuild(const SceneBuild&) = delete;
  SceneBuild& operator=(const SceneBuild&) = delete;

  // One step; true once the build is done (failed or not).
  bool Step();
  bool failed() const;
  std::vector<ContentError>& errors();

 private:
  // Components whose fields a step sets: a component counts one, plus an item per list entry
  // (a mesh's parts cost most to decode).
  static constexpr size_t kFieldWeightPerStep = 24;
  struct Steps;
  ContentLibrary& library_;
  Scene& into_;
  std::unique_ptr<Steps> steps_;
  bool done_ = false;
};

class ContentLibrary {
 public:
  ContentLibrary(std::filesystem::path dir, const ComponentTypes& types);

  const std::filesystem::path& dir() const { return dir_; }
  const std::vector<std::string>& buildScenes() const { return buildScenes_; }
  int BuildIndex(std::string_view scene) const;

  // Builds a scene's objects into `into`, fields set, nothing created yet. False on any error;
  // `into` then holds a partial tree its owner discards.
  bool BuildScene(std::string_view name, Scene& into, std::vector<ContentError>& errors);
  // Builds a template under `parent` (or at the root of `into`). On error, nothing is left.
  // With `record`, describes the tree built there, for its reuse from a pool.
  Object* Instantiate(std::string_view templateName, Scene& into, Transform* parent,
                      std::vector<ContentError>& errors, PooledInstance* record = nullptr);
  // Sets the fields of a revived instance's remade components again, from the same content.
  void SetFieldsAgain(const PooledInstance& instance);

  std::vector<std::string> SceneNames() const;
  std::vector<std::string> TemplateNames() const;
  // Errors in content/build.json itself.
  const std::vector<ContentError>& buildListErrors() const { return buildListErrors_; }

  // A parsed file, cached; null (with an error) when missing or not JSON.
  const Json* Load(const std::string& relativePath, std::vector<ContentError>& errors);
  // The parsed file of a template; once found, looked up again without building its path.
  const Json* Template(std::string_view name, std::vector<ContentError>& errors);
  // Reads every template that a string value in `json` names, and those their own files name,
  // so that building them during play never reads or parses a file. Errors wait for real use.
  void ReadTemplatesNamedIn(const Json& json);

 private:
  friend class ContentBuilder;
  friend class SceneBuild;
  void LoadBuildList();
  // A scene's parsed file, or, for one that extends another, the two merged (cached).
  const Json* SceneJson(std::string_view name, std::vector<ContentError>& errors, int depth);

  std::filesystem::path dir_;
  const ComponentTypes& types_;
  std::vector<std::string> buildScenes_;
  std::vector<ContentError> buildListErrors_;
  std::map<std::string, Json, std::less<>> cache_;
  std::map<std::string, Json, std::less<>> scenes_;  // extending scenes, merged with their base
  struct TemplateFile {
    std::string path;  // relative, as content errors name it
    const Json* body;
  };
  std::map<std::string, TemplateFile, std::less<>> templates_;
  std::vector<std::string> templateNames_;  // the templates folder's, listed once, sorted
  bool templateNamesListed_ = false;
};

}  // namespace flipstick
