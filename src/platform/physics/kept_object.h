#pragma once
// Storage for the Bullet objects a physics record keeps across rebuilds. Pieces of play come
// and go all the time (pooled props, a thrown object switching between kinematic and dynamic),
// and each time their collision objects, bodies and box shapes are made again: made in storage
// the record keeps, that allocates nothing. Each object is still constructed anew, so Bullet
// sees exactly what a fresh one would be.
#include <cassert>
#include <memory>
#include <new>
#include <utility>

#include <btBulletDynamicsCommon.h>

namespace flipstick::physics_detail {

template <class T> class Kept {
 public:
  Kept() = default;
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  // A record cleared to new takes on an empty slot: the storage stays where it is.
  Kept& operator=(Kept&& empty) noexcept {
    assert(!empty.object_);
    reset();
    return *this;
  }
  ~Kept() { reset(); }

  template <class... Args> T& make(Args&&... args) {
    reset();
    object_ = ::new (static_cast<void*>(storage_)) T(std::forward<Args>(args)...);
    return *object_;
  }
  void reset() {
    if (!object_) return;
    object_->~T();
    object_ = nullptr;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  alignas(T) unsigned char storage_[sizeof(T)];
  T* object_ = nullptr;
};

// A collider's shape: a box made in kept storage (most colliders are boxes), or any other
// shape owned on the heap.
class KeptShape {
 public:
  KeptShape() = default;
  KeptShape& operator=(KeptShape&& empty) noexcept {
    assert(!empty.get());
    reset();
    return *this;
  }

  btBoxShape& makeBox(const btVector3& halfExtents) {
    reset();
    return box_.make(halfExtents);
  }
  void own(std::unique_ptr<btCollisionShape> shape) {
    reset();
    owned_ = std::move(shape);
  }
  void reset() {
    box_.reset();
    owned_.reset();
  }
  btCollisionShape* get() const { return box_ ? static_cast<btCollisionShape*>(box_.get()) : owned_.get(); }
  btCollisionShape* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }

 private:
  Kept<btBoxShape> box_;
  std::unique_ptr<btCollisionShape> owned_;
};

}  // namespace flipstick::physics_detail
