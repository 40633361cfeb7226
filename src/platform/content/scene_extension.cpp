/*
 * Merges an extending scene over a copy of its base, matching objects by name within one level and
 * components by type within one object. ExtendScene merges the environment key by key and gives
 * the objects to a Merger, whose MergeObjects and MergeObject call each other down through the
 * children. Entries apply in order to the growing result, so later ones see what earlier ones
 * added or removed. A bad entry is reported and skipped while the rest still merges, so the error
 * list alone tells whether the result is complete.
 */
#include "platform/content/scene_extension.h"

namespace flipstick {

namespace {

class Merger {
 public:
  Merger(const std::string& file, std::vector<ContentError>& errors) : file_(file), errors_(errors) {}

  void MergeObjects(Json& base, const Json& extension, const std::string& pointer) {
    if (!extension.is_array()) return Fail(pointer, "expected an array of objects");
    // Callers pass base[key], which is null when the base lacks that list; it becomes an empty
    // array here.
    if (!base.is_array()) base = Json::array();
    for (size_t i = 0; i < extension.size(); ++i) {
      const Json& object = extension[i];
      const std::string at = pointer + "/" + std::to_string(i);
      if (!object.is_object() || !object.contains("name") || !object["name"].is_string()) {
        Fail(at, "expected an object with a name");
        continue;
      }
      // The first object of that name wins. A missing name reads as null, which never equals the
      // string sought.
      Json* same = nullptr;
      size_t sameIndex = 0;
      for (size_t b = 0; b < base.size() && !same; ++b)
        if (base[b].is_object() && base[b].value("name", Json()) == object["name"]) same = &base[b], sameIndex = b;
      // Size 2 means just "name" and "remove". The erase shifts later items, so `same` must not be
      // used after it.
      if (object.contains("remove")) {
        if (object.size() != 2 || !object["remove"].is_boolean() || !object["remove"].get<bool>())
          Fail(at + "/remove", "expected \"remove\": true beside the name alone");
        else if (!same)
          Fail(at + "/name", "expected the name of an object of the base scene to remove");
        else
          base.erase(sameIndex);
        continue;
      }
      if (!object.contains("before")) {
        if (same) MergeObject(*same, object, at);
        else base.push_back(object);
        continue;
      }
      // An added object may go ahead of a sibling of the base, to draw under it.
      size_t ahead = base.size();
      // Here base.size() stands for "not found". With base [Sky, Ground] and "before": "Ground",
      // `ahead` is 1 and the result is [Sky, added, Ground].
      if (object["before"].is_string())
        for (size_t b = 0; b < base.size() && ahead == base.size(); ++b)
          if (base[b].is_object() && base[b].value("name", Json()) == object["before"]) ahead = b;
      if (same) Fail(at + "/before", "expected \"before\" on an added object only");
      else if (ahead == base.size()) Fail(at + "/before", "expected the name of an object of the same level of the base");
      else {
        Json added = object;
        // "before" only directs the merge, so it is dropped from the object that joins the scene.
        added.erase("before");
        base.insert(base.begin() + static_cast<std::ptrdiff_t>(ahead), std::move(added));
      }
    }
  }

 private:
  // Keys other than the two lists replace the base's value whole: a new "position" takes over all
  // its numbers.
  void MergeObject(Json& base, const Json& extension, const std::string& pointer) {
    for (const auto& [key, value] : extension.items()) {
      if (key == "children") MergeObjects(base[key], value, pointer + "/children");
      else if (key == "components") MergeComponents(base[key], value, pointer + "/components");
      else base[key] = value;
    }
  }

  void MergeComponents(Json& base, const Json& extension, const std::string& pointer) {
    if (!extension.is_array()) return Fail(pointer, "expected an array of components");
    if (!base.is_array()) base = Json::array();
    for (size_t i = 0; i < extension.size(); ++i) {
      const Json& component = extension[i];
      if (!component.is_object() || !component.contains("type") || !component["type"].is_string()) {
        Fail(pointer + "/" + std::to_string(i), "expected a component: {\"type\": \"TypeName\", ...}");
        continue;
      }
      Json* same = nullptr;
      for (Json& b : base)
        if (b.is_object() && b.value("type", Json()) == component["type"]) {
          same = &b;
          break;
        }
      if (!same) {
        base.push_back(component);
        continue;
      }
      // Fields not mentioned keep the base's values; a list given here replaces the old one
      // instead of adding to it.
      for (const auto& [key, value] : component.items()) (*same)[key] = value;
    }
  }

  void Fail(const std::string& pointer, const std::string& what) { errors_.push_back({file_, pointer, what}); }

  const std::string& file_;
  std::vector<ContentError>& errors_;
};

}  // namespace

Json ExtendScene(const Json& base, const Json& extension, const std::string& file, std::vector<ContentError>& errors) {
  // The merge edits this copy, so `base` stays as it was for other uses. Of the extension, only
  // "environment" and "objects" are carried over.
  Json scene = base;
  Merger merger(file, errors);
  if (extension.contains("environment")) {
    if (!extension["environment"].is_object()) errors.push_back({file, "/environment", "expected an object"});
    else
      for (const auto& [key, value] : extension["environment"].items()) scene["environment"][key] = value;
  }
  if (extension.contains("objects")) merger.MergeObjects(scene["objects"], extension["objects"], "/objects");
  return scene;
}

}  // namespace flipstick
