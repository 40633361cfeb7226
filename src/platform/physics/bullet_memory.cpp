#include "platform/physics/bullet_memory.h"

#include <LinearMath/btAlignedAllocator.h>

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace flipstick::physics_detail {
namespace {

// Blocks of 16 bytes to 64 KiB, in powers of two; larger ones (the collision configuration's
// pools, made once) go to the heap and back.
constexpr int kClasses = 13;
constexpr size_t kSmallest = 16;
constexpr uint32_t kLarge = 0xffffffff;
// Each block starts with its class, padded so that what Bullet gets keeps malloc's alignment.
struct alignas(std::max_align_t) Header {
  uint32_t sizeClass;
};

struct FreeBlock {
  FreeBlock* next;
};

struct Recycler {
  std::mutex mutex;  // Bullet runs on one thread, but nothing here needs to assume it
  FreeBlock* free[kClasses] = {};
  BulletMemoryCounts counts;
};

Recycler& TheRecycler() {
  static Recycler* recycler = new Recycler;  // never destroyed: Bullet may free during exit
  return *recycler;
}

void* Allocate(size_t size) {
  Recycler& r = TheRecycler();
  const size_t needed = std::max(size + sizeof(Header), kSmallest);
  const int sizeClass = std::bit_width(needed - 1) - std::bit_width(kSmallest - 1);
  std::unique_lock lock(r.mutex);
  ++r.counts.requests;
  Header* block = nullptr;
  if (sizeClass >= kClasses) {
    ++r.counts.fromHeap;
    lock.unlock();
    block = static_cast<Header*>(std::malloc(needed));
    if (!block) throw std::bad_alloc();
    block->sizeClass = kLarge;
  } else if (FreeBlock* reused = r.free[sizeClass]) {
    r.free[sizeClass] = reused->next;
    block = reinterpret_cast<Header*>(reused);
    block->sizeClass = static_cast<uint32_t>(sizeClass);
  } else {
    ++r.counts.fromHeap;
    lock.unlock();
    block = static_cast<Header*>(std::malloc(kSmallest << sizeClass));
    if (!block) throw std::bad_alloc();
    block->sizeClass = static_cast<uint32_t>(sizeClass);
  }
  return block + 1;
}

void Free(void* memory) {
  if (!memory) return;
  Header* block = static_cast<Header*>(memory) - 1;
  if (block->sizeClass == kLarge) return std::free(block);
  Recycler& r = TheRecycler();
  const uint32_t sizeClass = block->sizeClass;
  auto* freed = reinterpret_cast<FreeBlock*>(block);
  std::lock_guard lock(r.mutex);
  freed->next = r.free[sizeClass];
  r.free[sizeClass] = freed;
}

// Before main, so that no Bullet block predates it (a block must go back where it came from).
[[maybe_unused]] const bool kInstalled = [] {
  btAlignedAllocSetCustom(&Allocate, &Free);
  return true;
}();

}  // namespace

BulletMemoryCounts BulletMemory() {
  Recycler& r = TheRecycler();
  std::lock_guard lock(r.mutex);
  return r.counts;
}

}  // namespace flipstick::physics_detail
