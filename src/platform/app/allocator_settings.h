#pragma once
// Process-wide settings of the C allocator, made once at start-up, before anything large is
// allocated.

namespace flipstick {

void ConfigureAllocator();

}  // namespace flipstick
