/*
 * Holds the live particles in the first size_ slots of one array, and draws the effects' random
 * numbers. Until Reserve has run, Spawn returns null. Use a spawned pointer before the next
 * Update, which may move another particle into its slot.
 */
#include "platform/effects/particle_pool.h"

#include <algorithm>
#include <cmath>

namespace flipstick {

void ParticlePool::Reserve(int capacity) {
  if (particles_ || capacity <= 0) return;
  particles_ = std::make_unique<Particle[]>(static_cast<size_t>(capacity));
  capacity_ = capacity;
}

Particle* ParticlePool::Spawn() {
  if (size_ >= capacity_) return nullptr;
  Particle& p = particles_[static_cast<size_t>(size_++)];
  p = Particle{};
  return &p;
}

float EffectRandom::Value() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  // The top 24 bits fit a float exactly, so the result stays below 1.
  return static_cast<float>(state_ >> 40) / static_cast<float>(1ull << 24);
}

Vec3 EffectRandom::Cone(const Vec3& axis, float spreadDegrees) {
  const float spread = glm::radians(std::clamp(spreadDegrees, 0.0f, 180.0f));
  // Uniform over the spherical cap around +z, then turned onto the axis.
  const float cosTheta = 1.0f - Value() * (1.0f - std::cos(spread));
  const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
  const float phi = Value() * 6.2831853f;
  const Vec3 local{sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
  const float length = glm::length(axis);
  const Vec3 z = length > 1e-6f ? axis / length : Vec3(0.0f, 1.0f, 0.0f);
  // Crossing with a nearly parallel vector gives almost zero, which cannot be normalized, so a
  // near-vertical axis takes x as helper.
  const Vec3 helper = std::abs(z.y) < 0.99f ? Vec3(0.0f, 1.0f, 0.0f) : Vec3(1.0f, 0.0f, 0.0f);
  const Vec3 x = glm::normalize(glm::cross(helper, z));
  const Vec3 y = glm::cross(z, x);
  return x * local.x + y * local.y + z * local.z;
}

}  // namespace flipstick
