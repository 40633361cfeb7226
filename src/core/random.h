#pragma once
// The one shared uniform random source. Seedable from the command line so runs reproduce.
#include <cstdint>
#include <random>

namespace flipstick {

class Random {
 public:
  static void Seed(uint64_t seed);
  // [a, b) for a < b; when b < a it counts down: (b, a]. Returns a when a == b.
  static int Range(int a, int b);
  // [a, b], both ends included.
  static float Range(float a, float b);
  // [0, 1], both ends included.
  static float Value();

 private:
  static std::mt19937_64& Engine();
};

}  // namespace flipstick
