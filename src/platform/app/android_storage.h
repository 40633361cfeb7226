#pragma once
// Where an Android build keeps its files: the app's private internal storage, as SDL's Java
// glue reports it. The profile (prefs.sqlite3) lives in its "profile" folder and the content
// is unpacked from the package's assets into its "content" folder (bundled_content.h).
#include <filesystem>

namespace flipstick {

// The internal storage folder on Android; empty on every other system.
std::filesystem::path AndroidStorageDir();

}  // namespace flipstick
