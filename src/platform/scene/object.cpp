/*
 * Keeps an object's effective active state in step with its ancestors and passes new components to
 * the engine. Activation changes travel down the transform tree, and the engine is told of an
 * object's change before its children are visited.
 */
#include "platform/scene/object.h"

#include "platform/scene/engine.h"
#include "platform/scene/scene.h"

namespace flipstick {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

Engine& Object::engine() const { return scene_->engine(); }

std::string Object::path() const {
  std::string result = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) result = t->object().name() + "/" + result;
  return result;
}

void Object::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActiveInHierarchy();
}

void Object::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  const bool now = activeSelf_ && (parent == nullptr || parent->object().activeInHierarchy_);
  // An unchanged result ends the walk: children depend on this object only through this flag, so
  // nothing below needs refreshing.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  if (destroying_) return;
  if (now) {
    engine().ObjectActivated(*this);
  } else {
    engine().ObjectDeactivated(*this);
  }
  for (Transform* child : transform_.children()) child->object().RefreshActiveInHierarchy();
}

Component* Object::AttachComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  raw->object_ = this;
  components_.push_back(std::move(component));
  engine().Register(*raw);
  return raw;
}

Component* Object::AddComponent(std::unique_ptr<Component> component) {
  // Attachment comes first, so object_ is set and the component registered before the engine
  // creates it.
  Component* raw = AttachComponent(std::move(component));
  engine().Create(*raw);
  return raw;
}

}  // namespace flipstick
