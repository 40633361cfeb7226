#pragma once
// A loaded scene: it owns its objects. The engine holds the active scene and a persistent
// one for objects kept across loads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/object.h"

namespace flipstick {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name, int buildIndex);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  Engine& engine() const { return engine_; }
  // The scene file's "environment" block (sky, light, fog, camera settings), for the systems.
  const nlohmann::json& environment() const { return environment_; }
  void set_environment(nlohmann::json environment) { environment_ = std::move(environment); }

  // A new empty object, at the root or under `parent` (which must belong to this scene).
  Object& CreateObject(std::string name, Transform* parent = nullptr);
  const std::vector<Object*>& roots() const { return roots_; }
  // An object by path from the root: "Canvas/PanelPause/ButtonResume".
  Object* Find(std::string_view path) const;

  // Visits live objects in creation order.
  template <class Fn> void ForEachObject(Fn&& fn) const {
    for (const auto& o : objects_)
      if (!o->destroying_) fn(*o);
  }

 private:
  friend class Engine;
  friend class Transform;
  friend class TemplatePool;
  void AttachRoot(Object& object);
  void DetachRoot(Object& object);
  size_t RootIndex(const Object& object) const;
  // Moves ownership of a root object and its descendants to `target`.
  void MoveTo(Object& root, Scene& target);
  // Frees objects marked destroyed, or parks them in their template's pool; returns how many.
  size_t FreeDestroyed();

  Engine& engine_;
  std::string name_;
  int buildIndex_;
  std::vector<std::unique_ptr<Object>> objects_;  // creation order
  std::vector<Object*> roots_;
  nlohmann::json environment_ = nlohmann::json::object();
  bool hasDestroyed_ = false;
};

}  // namespace flipstick
