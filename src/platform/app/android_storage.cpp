/*
 * Asks SDL for the internal storage folder; a null answer also becomes an empty path.
 */
#include "platform/app/android_storage.h"

#ifdef __ANDROID__
#include <SDL2/SDL_system.h>
#endif

namespace flipstick {

std::filesystem::path AndroidStorageDir() {
#ifdef __ANDROID__
  if (const char* dir = SDL_AndroidGetInternalStoragePath()) return dir;
#endif
  return {};
}

}  // namespace flipstick
