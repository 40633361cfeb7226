/*
 * Issues slot numbers paired with a generation that removal advances, so a handle kept from before
 * no longer matches when its slot is reused.
 */
#include "platform/scene/handle.h"

#include "core/make_room.h"

namespace flipstick {

std::vector<HandleRegistry::Slot>& HandleRegistry::Slots() {
  // Slot 0 is the null handle.
  static std::vector<Slot> slots(1);
  return slots;
}

std::vector<uint32_t>& HandleRegistry::FreeSlots() {
  static std::vector<uint32_t> free;
  return free;
}

Handle HandleRegistry::Add(Tracked* target) {
  auto& slots = Slots();
  auto& free = FreeSlots();
  uint32_t slot;
  if (!free.empty()) {
    slot = free.back();
    free.pop_back();
  } else {
    slot = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[slot].target = target;
  return Handle{slot, slots[slot].generation};
}

void HandleRegistry::MakeRoom(size_t more) {
  auto& slots = Slots();
  auto& free = FreeSlots();
  // With 10 slots, 3 of them free, and 5 more wanted, this asks for 12, since three of the
  // additions reuse slots.
  flipstick::MakeRoom(slots, slots.size() - free.size() + more);
  flipstick::MakeRoom(free, slots.capacity());
}

void HandleRegistry::Remove(Handle handle) {
  auto& slots = Slots();
  if (handle.slot == 0 || handle.slot >= slots.size()) return;
  Slot& s = slots[handle.slot];
  // A second Remove of the same handle stops here, so the slot is not queued twice.
  if (s.generation != handle.generation) return;
  s.target = nullptr;
  ++s.generation;  // every outstanding Ref now misses
  FreeSlots().push_back(handle.slot);
}

}  // namespace flipstick
