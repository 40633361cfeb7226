#pragma once
// Bullet's own memory (its arrays, broadphase tree nodes, pair algorithms' child lists, contact
// manifolds' lists, solver buffers) comes and goes as pieces of play do: a road batch's props
// enter the world and leave it, bodies meet and part. Every such block is recycled here by size
// class instead of going back to the heap, so steady play takes no memory from the heap once
// its busiest moment has been met. Installed before any Bullet object exists (at start-up);
// the free lists keep the most play has used at once.
#include <cstdint>

namespace flipstick::physics_detail {

struct BulletMemoryCounts {
  uint64_t requests = 0;  // blocks Bullet asked for
  uint64_t fromHeap = 0;  // of those, the ones no recycled block could serve
};
BulletMemoryCounts BulletMemory();

}  // namespace flipstick::physics_detail
