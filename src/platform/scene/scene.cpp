/*
 * Owns a scene's objects in one list and keeps a second list of its roots, which path lookups
 * start from. Objects enter through creation or a move from another scene. Destroyed ones stay
 * owned until a sweep parks them in the template pool or frees them.
 */
#include "platform/scene/scene.h"

#include <algorithm>

#include "platform/scene/engine.h"

namespace flipstick {

Scene::Scene(Engine& engine, std::string name, int buildIndex)
    : engine_(engine), name_(std::move(name)), buildIndex_(buildIndex) {}

Scene::~Scene() = default;

Object& Scene::CreateObject(std::string name, Transform* parent) {
  // The parent's scene takes precedence, so that a child is owned by the same scene as its parent.
  if (parent && &parent->object().scene() != this) return parent->object().scene().CreateObject(std::move(name), parent);
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& object = *objects_.back();
  if (parent) {
    object.transform_.parent_ = parent;  // new: its world matrix is not computed yet
    parent->children_.push_back(&object.transform_);
    object.activeInHierarchy_ = parent->object().activeInHierarchy_;
  } else {
    roots_.push_back(&object);
  }
  return object;
}

Object* Scene::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view rootName = path.substr(0, slash);
  for (Object* root : roots_) {
    if (root->name() != rootName) continue;
    if (slash == std::string_view::npos) return root;
    // For "Arena/Gate" the root Arena is asked for Gate; if it has none, later roots of the same
    // name are tried.
    if (Transform* t = root->transform().Find(path.substr(slash + 1))) return &t->object();
  }
  return nullptr;
}

void Scene::AttachRoot(Object& object) { roots_.push_back(&object); }

void Scene::DetachRoot(Object& object) { std::erase(roots_, &object); }

size_t Scene::RootIndex(const Object& object) const {
  auto it = std::find(roots_.begin(), roots_.end(), &object);
  // Equals the number of roots when the object is not one of them.
  return static_cast<size_t>(it - roots_.begin());
}

void Scene::MoveTo(Object& root, Scene& target) {
  std::vector<Object*> tree;
  auto collect = [&](auto& self, Object& o) -> void {
    tree.push_back(&o);
    for (Transform* child : o.transform().children()) self(self, child->object());
  };
  collect(collect, root);
  DetachRoot(root);
  target.roots_.push_back(&root);
  for (Object* o : tree) {
    engine_.templatePool().ObjectMoved(*o);
    auto it = std::find_if(objects_.begin(), objects_.end(), [&](const auto& p) { return p.get() == o; });
    // Only the owning pointer moves, so the object's address and pointers to it stay valid.
    target.objects_.push_back(std::move(*it));
    objects_.erase(it);
    o->scene_ = &target;
  }
}

size_t Scene::FreeDestroyed() {
  if (!hasDestroyed_) return 0;
  hasDestroyed_ = false;
  const size_t before = objects_.size();
  TemplatePool& pool = engine_.templatePool();
  size_t kept = 0;
  // Survivors slide forward in order: of five objects with 1 and 3 destroyed, 2 and 4 move to
  // places 1 and 2, and 2 is returned.
  for (size_t i = 0; i < objects_.size(); ++i) {
    std::unique_ptr<Object>& o = objects_[i];
    if (!o->destroying_) {
      if (kept != i) objects_[kept] = std::move(o);
      ++kept;
    } else if (!pool.Park(o)) {
      o.reset();
    }
  }
  objects_.resize(kept);
  return before - objects_.size();
}

}  // namespace flipstick
