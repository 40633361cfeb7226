#pragma once
// A fixed-size pool of particles: storage is made once, at the capacity, and never grows;
// spawns beyond it are dropped, and dead particles are swapped out so the live ones stay packed.
// Effects draw from their own small random source, never the game's shared one, so a run with
// effects drawn plays exactly as the same run headless.
#include <cstdint>
#include <memory>
#include <span>

#include "core/math.h"

namespace flipstick {

struct Particle {
  Vec3 position{0.0f};
  Vec3 velocity{0.0f};  // units per second; for a homing particle, its start offset's bend
  Vec3 origin{0.0f};    // homing particles: where they set out from
  Vec4 color{1.0f};
  float age = 0.0f, lifetime = 1.0f;
  float startSize = 0.1f, endSize = 0.0f;
  float spin = 0.0f;  // radians per second
  float angle = 0.0f;
  float t() const { return lifetime > 0.0f ? age / lifetime : 1.0f; }
  float size() const { return startSize + (endSize - startSize) * t(); }
};

class ParticlePool {
 public:
  ParticlePool() = default;
  // Makes the storage; later calls with another capacity are ignored (the pool never grows).
  void Reserve(int capacity);
  int capacity() const { return capacity_; }
  int size() const { return size_; }
  // A fresh particle, or null when the pool is full (the spawn is dropped).
  Particle* Spawn();
  // Ages every particle by `dt` and removes those past their lifetime.
  template <class Move> void Update(float dt, Move&& move) {
    for (int i = 0; i < size_;) {
      Particle& p = particles_[static_cast<size_t>(i)];
      p.age += dt;
      if (p.age >= p.lifetime) {
        p = particles_[static_cast<size_t>(--size_)];
        continue;
      }
      move(p, dt);
      ++i;
    }
  }
  void Clear() { size_ = 0; }
  std::span<const Particle> live() const { return {particles_.get(), static_cast<size_t>(size_)}; }
  const Particle* storage() const { return particles_.get(); }

 private:
  std::unique_ptr<Particle[]> particles_;
  int capacity_ = 0;
  int size_ = 0;
};

// A small random source of the effects' own (xorshift), seeded per effect.
class EffectRandom {
 public:
  explicit EffectRandom(uint64_t seed = 0x9E3779B97F4A7C15ull) : state_(seed ? seed : 1) {}
  float Value();                        // [0, 1)
  float Range(float a, float b) { return a + (b - a) * Value(); }
  float Range(Vec2 range) { return Range(range.x, range.y); }
  // A unit vector within `spreadDegrees` of `axis` (180: anywhere).
  Vec3 Cone(const Vec3& axis, float spreadDegrees);

 private:
  uint64_t state_;
};

}  // namespace flipstick
