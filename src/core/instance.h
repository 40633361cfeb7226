#pragma once
// Class-wide single-instance access (`Instance`). A component that is one per scene or one
// per run derives from SingleInstance<Itself>, claims the slot on creation and releases it
// on destruction, so `Instance()` reads null once the holder is gone.
namespace flipstick {

template <class T>
class SingleInstance {
 public:
  static T* Instance() { return static_cast<T*>(holder_); }

 protected:
  // Returns false when another live instance already holds the slot (first created wins).
  bool ClaimInstance() {
    if (holder_ != nullptr && holder_ != this) return false;
    holder_ = this;
    return true;
  }
  // Takes the slot even when another holds it (per-scene managers: the newest scene's wins).
  void TakeInstance() { holder_ = this; }
  void ReleaseInstance() {
    if (holder_ == this) holder_ = nullptr;
  }
  ~SingleInstance() { ReleaseInstance(); }

 private:
  // Kept as the base pointer so release never downcasts a half-destroyed object.
  static inline SingleInstance* holder_ = nullptr;
};

}  // namespace flipstick
