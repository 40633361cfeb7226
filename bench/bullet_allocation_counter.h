#pragma once
// Counts the allocations Bullet makes through its own allocator (its arrays, shapes, bodies and
// broadphase nodes go through btAlignedAlloc, not operator new), so a benchmark can report
// them apart from the game's. Include in one file of a program and call
// CountBulletAllocations() before the first physics world is made.
#include <atomic>
#include <cstddef>
#include <cstdlib>

#include <LinearMath/btAlignedAllocator.h>

inline std::atomic<long long> g_bulletAllocations{0};

inline void CountBulletAllocations() {
  // Bullet's aligned allocations call this one underneath, so every kind is counted once.
  btAlignedAllocSetCustom(
      [](size_t size) -> void* {
        g_bulletAllocations.fetch_add(1, std::memory_order_relaxed);
        return std::malloc(size);
      },
      [](void* p) { std::free(p); });
}
