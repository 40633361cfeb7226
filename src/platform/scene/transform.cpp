/*
 * Keeps the parent and child links of transforms and converts between local and world space. Local
 * values are what is stored; world position, rotation and scale are worked out through the
 * parents, and the world matrix is cached until Moved marks it out of date. A change of parent
 * also updates the scene's list of roots and the object's active state.
 */
#include "platform/scene/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/object.h"
#include "platform/scene/scene.h"

namespace flipstick {

// Applies scale, then rotation, then translation. The recursion brings the ancestors up to date
// first, which keeps the rule that Moved relies on: a matrix that is current has no outdated one
// above it.
Mat4 Transform::localToWorld() const {
  if (worldDirty_) {
    const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                       glm::scale(Mat4(1.0f), localScale_);
    world_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return world_;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

// A product per axis that ignores rotation, so it is approximate below a rotated parent with
// uneven scale.
Vec3 Transform::lossyScale() const { return parent_ ? parent_->lossyScale() * localScale_ : localScale_; }

Vec3 Transform::TransformPoint(const Vec3& local) const {
  return Vec3(localToWorld() * Vec4(local, 1.0f));
}

Vec3 Transform::InverseTransformPoint(const Vec3& world) const {
  return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1.0f));
}

void Transform::set_position(const Vec3& world) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(world) : world;
  Moved();
}

void Transform::set_rotation(const Quat& world) {
  localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * world : world);
  Moved();
}

// Leaves the transform in neither a child list nor the scene's roots; the caller must attach it
// again.
void Transform::DetachFromParent() {
  if (!parent_) return;
  Moved();
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(*this))) return;  // no cycles
  // The world pose has to be read before the links change, as it is computed through the old
  // parent.
  const Vec3 worldPosition = position();
  const Quat worldRotation = rotation();
  const Vec3 worldScale = lossyScale();
  Object& self = object();
  self.scene().DetachRoot(self);
  DetachFromParent();
  parent_ = parent;
  // DetachFromParent returns early for a root, so the matrix is marked here for that case.
  Moved();
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    self.scene().AttachRoot(self);
  }
  if (keepWorld) {
    set_position(worldPosition);
    set_rotation(worldRotation);
    const Vec3 parentScale = parent_ ? parent_->lossyScale() : Vec3(1.0f);
    // World scale 2 under a parent of scale 4 becomes 0.5. No Moved() is needed, as the matrix is
    // already out of date and has not been read since.
    localScale_ = worldScale / parentScale;
  }
  self.RefreshActiveInHierarchy();
}

// An empty path gives this transform, and empty or "." steps are skipped, so "A//B" equals "A/B".
// Among children of the same name the first is taken, with no return to try the next if the rest
// of the path fails below it.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (name.empty() || name == ".") continue;
    const Transform* next = nullptr;
    for (Transform* child : current->children_) {
      if (child->object().name() == name) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    current = next;
  }
  return const_cast<Transform*>(current);
}

size_t Transform::GetSiblingIndex() const {
  if (!parent_) return object().scene().RootIndex(object());
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<size_t>(it - parent_->children_.begin());
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

}  // namespace flipstick
