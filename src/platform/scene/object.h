/*
 * Answers component queries by scanning an object's own list with dynamic_cast, then, for the
 * child variants, recursing through its transform's children. Components are owned here and passed
 * to the engine as they are added, so query results are borrowed pointers. The query templates are
 * defined below the include of component.h, because reading destroying_ and casting need the
 * complete Component type.
 */
#pragma once
// A scene object: name, tag, active flag, transform and components.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/handle.h"
#include "platform/scene/transform.h"

namespace flipstick {

class Component;
class Engine;
class Scene;
class TemplatePool;
struct PooledInstance;

class Object : public Tracked {
 public:
  Object(Scene& scene, std::string name);
  ~Object();

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // The object's own switch; activeInHierarchy also requires the parent's to be on, so an object
  // can be active itself and still be inactive in the scene.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;
  // Names from the scene root joined by "/".
  std::string path() const;

  template <class T> T* GetComponent() const;
  // Appends to `out` without clearing it, so a caller reusing a vector must empty it first.
  template <class T> void GetComponents(std::vector<T*>& out) const;
  // This object first, then its descendants depth first.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;

  template <class T, class... Args> T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component* AddComponent(std::unique_ptr<Component> component);
  // Adds without calling OnCreate; the content loader sets fields first, then creates.
  Component* AttachComponent(std::unique_ptr<Component> component);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend class TemplatePool;
  void RefreshActiveInHierarchy();

  Scene* scene_;
  std::string name_;
  std::string tag_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  // While set, a change of activeInHierarchy_ neither reaches the engine nor travels to the
  // children.
  bool destroying_ = false;
  // Declared before components_, so that components are destroyed first and the transform still
  // exists while their destructors run.
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  PooledInstance* instance_ = nullptr;  // the template instance it is a part of, if any
  uint32_t instancePart_ = 0;
};

}  // namespace flipstick

#include "platform/scene/component.h"

namespace flipstick {

template <class T> T* Object::GetComponent() const {
  // The cast also matches a base class of the component; the first match in list order wins, and
  // one being destroyed counts as absent.
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
  return nullptr;
}

template <class T> void Object::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_)
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
}

template <class T> T* Object::GetComponentInChildren(bool includeInactive) const {
  // Descendants of an inactive object are inactive too, so the whole branch can be skipped.
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Transform* child : transform_.children())
    if (T* t = child->object().GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Transform* child : transform_.children())
    child->object().GetComponentsInChildren<T>(out, includeInactive);
}

}  // namespace flipstick
