#pragma once
// Colliders: the shapes the physics world sees. A collider belongs to the nearest RigidBody on
// its object or an ancestor and moves as a part of it; without one it is static. The
// component's enabled flag and its object's active flag take it in and out of the world, and
// `isTrigger` makes it report overlaps (OnTriggerEnter) instead of being solid, both
// switchable at run time (seen at the next physics step). Sizes are scaled by the object's
// world scale.
//
// Pairs report only when at least one side is part of a body: static colliders never report
// to each other, and two solid colliders need a dynamic body between them.
#include <cstdint>

#include "core/math.h"
#include "platform/content/component_types.h"
#include "platform/mesh/mesh_shape.h"
#include "platform/scene/component.h"

namespace flipstick {

class RigidBody;

namespace physics_detail {
struct ColliderRecord;
class World;
}  // namespace physics_detail

class Collider : public Component {
 public:
  bool isTrigger() const { return isTrigger_; }
  void set_isTrigger(bool isTrigger);
  // The body this collider is part of as of the last physics step; null when static.
  RigidBody* attachedRigidBody() const;

  void OnCreate() override;
  void OnPrepare() override;
  void OnDestroy() override;

 protected:
  template <class T> static void DescribeCollider(TypeBuilder<T>& t) {
    t.template Field<bool>("isTrigger", &T::isTrigger_);
  }
  // A shape parameter changed: the world rebuilds this collider at the next step.
  void Changed() { ++version_; }

  bool isTrigger_ = false;

 private:
  friend class physics_detail::World;
  uint32_t version_ = 0;
  physics_detail::ColliderRecord* record_ = nullptr;
  physics_detail::World* world_ = nullptr;
};

// A box of `size` centred at `center` in the object's frame.
class BoxCollider : public Collider {
 public:
  const Vec3& center() const { return center_; }
  void set_center(const Vec3& center);
  const Vec3& size() const { return size_; }
  void set_size(const Vec3& size);

  static void Describe(TypeBuilder<BoxCollider>& t);

 private:
  Vec3 center_{0.0f};
  Vec3 size_{1.0f};
};

// A primitive mesh in the object's frame (the shapes the renderer draws). On a body, and as a
// trigger, it collides as its convex hull; as a static solid, triangle by triangle (set
// `convex` to use the hull there too).
class MeshCollider : public Collider {
 public:
  const MeshShape& mesh() const { return mesh_; }
  void set_mesh(const MeshShape& mesh);
  bool convex() const { return convex_; }
  void set_convex(bool convex);

  static void Describe(TypeBuilder<MeshCollider>& t);

 private:
  MeshShape mesh_;
  bool convex_ = false;
};

}  // namespace flipstick
