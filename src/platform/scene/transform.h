#pragma once
// Position, rotation and scale relative to the parent, and the ordered children. The world
// matrix is kept until this transform or one above it moves (most objects stand still).
#include <string_view>
#include <vector>

#include "core/math.h"

namespace flipstick {

class Object;

class Transform {
 public:
  explicit Transform(Object& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  Object& object() const { return owner_; }

  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void set_localPosition(const Vec3& p) {
    localPosition_ = p;
    Moved();
  }
  void set_localRotation(const Quat& r) {
    localRotation_ = glm::normalize(r);
    Moved();
  }
  void set_localScale(const Vec3& s) {
    localScale_ = s;
    Moved();
  }
  Vec3 localEulerAngles() const { return ToEulerDegrees(localRotation_); }
  void set_localEulerAngles(const Vec3& degrees) {
    localRotation_ = FromEulerDegrees(degrees);
    Moved();
  }

  // World space.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 eulerAngles() const { return ToEulerDegrees(rotation()); }
  Vec3 lossyScale() const;
  void set_position(const Vec3& world);
  void set_rotation(const Quat& world);
  void set_eulerAngles(const Vec3& degrees) { set_rotation(FromEulerDegrees(degrees)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& r) {
    set_position(p);
    set_rotation(r);
  }

  Vec3 right() const { return rotation() * Vec3(1, 0, 0); }
  Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
  Vec3 forward() const { return rotation() * Vec3(0, 0, 1); }

  Mat4 localToWorld() const;
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;
  Vec3 TransformDirection(const Vec3& local) const { return rotation() * local; }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // Moves under `parent` (nullptr: scene root). Keeps the world pose when `keepWorld`.
  void SetParent(Transform* parent, bool keepWorld = true);
  size_t childCount() const { return children_.size(); }
  Transform* GetChild(size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<Transform*>& children() const { return children_; }
  // A direct child by name, or a descendant by a path of names joined by "/".
  Transform* Find(std::string_view path) const;
  size_t GetSiblingIndex() const;
  bool IsChildOf(const Transform& ancestor) const;
  Transform& root();

 private:
  friend class Scene;
  friend class Engine;
  friend class TemplatePool;
  void DetachFromParent();
  // This world matrix and those below it are computed again when next read. A transform whose
  // matrix is out of date has all of its descendants' out of date too, so the walk stops there.
  void Moved() {
    if (worldDirty_) return;
    worldDirty_ = true;
    for (Transform* child : children_) child->Moved();
  }

  Object& owner_;
  Vec3 localPosition_{0.0f};
  Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 localScale_{1.0f};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  mutable Mat4 world_{1.0f};
  mutable bool worldDirty_ = true;
};

}  // namespace flipstick
