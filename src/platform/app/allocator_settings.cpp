#include "platform/app/allocator_settings.h"

#include <cstdlib>  // defines __GLIBC__ where the C library is glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace flipstick {

void ConfigureAllocator() {
#if defined(__GLIBC__)
  // Blocks of a megabyte or more (the driver's render targets and textures, decoded pictures)
  // get mappings of their own, which go back to the system when freed. Left to itself, glibc
  // raises this threshold each time such a block is freed and carves later ones out of its
  // heaps, where a freed target leaves a hole the process keeps: megabytes after each scene
  // change. Bionic on Android maps large blocks on its own already.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

}  // namespace flipstick
