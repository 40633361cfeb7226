#pragma once
// Weak references. Every object and component holds a slot in one registry; a Ref<T> keeps
// the slot number and its generation, and reads as absent once the holder is destroyed, even
// while its memory still waits for the end of the frame. No raw pointer outlives a frame.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace flipstick {

struct Handle {
  uint32_t slot = 0;
  uint32_t generation = 0;
  explicit operator bool() const { return slot != 0; }
  friend bool operator==(const Handle&, const Handle&) = default;
};

class Tracked;

class HandleRegistry {
 public:
  static Handle Add(Tracked* target);
  static void Remove(Handle handle);
  // Room for `more` handles beyond those live, so that adding them moves no storage.
  static void MakeRoom(size_t more);
  static Tracked* Get(Handle handle) {
    auto& slots = Slots();
    if (handle.slot == 0 || handle.slot >= slots.size()) return nullptr;
    const Slot& s = slots[handle.slot];
    return s.generation == handle.generation ? s.target : nullptr;
  }

 private:
  struct Slot {
    Tracked* target = nullptr;
    uint32_t generation = 0;
  };
  static std::vector<Slot>& Slots();
  static std::vector<uint32_t>& FreeSlots();
};

// Base of everything a Ref can point at.
class Tracked {
 public:
  Tracked() : handle_(HandleRegistry::Add(this)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  Handle handle() const { return handle_; }
  // True once destroyed: every Ref to it already reads absent.
  bool destroyed() const { return HandleRegistry::Get(handle_) != this; }

 protected:
  friend class Engine;  // releases the handle at destruction time, before memory is freed
  friend class TemplatePool;  // gives a reused object a fresh one
  ~Tracked() { Untrack(); }
  void Untrack() { HandleRegistry::Remove(handle_); }
  void Retrack() { handle_ = HandleRegistry::Add(this); }

 private:
  Handle handle_;
};

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : handle_(target ? static_cast<const Tracked*>(target)->handle() : Handle{}) {}
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : handle_(other.handle()) {}

  T* get() const { return static_cast<T*>(HandleRegistry::Get(handle_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  Handle handle() const { return handle_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

 private:
  Handle handle_;
};

}  // namespace flipstick
