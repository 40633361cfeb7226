#include "core/random.h"

namespace flipstick {

std::mt19937_64& Random::Engine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}

void Random::Seed(uint64_t seed) { Engine().seed(seed); }

int Random::Range(int a, int b) {
  if (a == b) return a;
  // Draw an offset in [0, span) with span = |b - a|, computed in 64 bits so no range overflows.
  const int64_t span = a < b ? int64_t{b} - a : int64_t{a} - b;
  std::uniform_int_distribution<int64_t> offset(0, span - 1);
  const int64_t o = offset(Engine());
  return static_cast<int>(a < b ? a + o : a - o);
}

float Random::Range(float a, float b) {
  // Uniform on [0, 1] inclusive: 24 random bits over 2^24 - 1.
  const uint64_t bits = Engine()() >> 40;
  const float t = static_cast<float>(bits) / static_cast<float>((1u << 24) - 1u);
  return a + (b - a) * t;
}

float Random::Value() { return Range(0.0f, 1.0f); }

}  // namespace flipstick
