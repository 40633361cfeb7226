#pragma once
// Content shipped where the file system cannot list or open it (an Android package's assets).
// The package carries an index, `content/files.txt`: a build stamp on its first line, then one
// relative path a line. Unpacking copies those files into a real folder, which the loaders read
// as on desktop; it runs once per build, since a folder whose index equals the package's is
// already current.
#include <filesystem>
#include <string>

namespace flipstick {

// Reads `<source>content/...` through SDL's file access (on Android a relative path names an
// asset) and makes `<target>/content` a copy of it. Returns that folder, or an empty path with
// `error` set; a failed unpack leaves the previous copy as it was.
std::filesystem::path UnpackBundledContent(const std::string& source, const std::filesystem::path& target,
                                           std::string& error);

}  // namespace flipstick
