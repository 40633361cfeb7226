/*
 * Copies the files named by a package's index into a real folder, reading through SDL and writing
 * through standard streams. UnpackBundledContent compares the packaged index with the one in the
 * current copy and returns early when they match. Otherwise it fills a sibling folder file by
 * file, writes the index and renames the folder into place. A failure while copying removes the
 * sibling folder and leaves the old copy alone.
 */
#include "platform/app/bundled_content.h"

#include <SDL2/SDL.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/log/log.h"

namespace flipstick {

namespace fs = std::filesystem;

namespace {

constexpr const char* kIndex = "files.txt";

bool ReadWhole(const std::string& file, std::string& bytes) {
  SDL_RWops* in = SDL_RWFromFile(file.c_str(), "rb");
  if (!in) return false;
  bytes.clear();
  char chunk[16384];
  // With an object size of 1, SDL_RWread returns a byte count, so a short last chunk is appended
  // at its true length.
  for (size_t got; (got = SDL_RWread(in, chunk, 1, sizeof chunk)) > 0;) bytes.append(chunk, got);
  SDL_RWclose(in);
  return true;
}

bool WriteWhole(const fs::path& file, const std::string& bytes) {
  std::error_code ec;
  // An error here needs no branch of its own: opening a file below a missing folder fails, and the
  // flush at the end then returns false.
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out.flush());
}

// An index line names a file below the content folder: relative, and never climbing out of it.
bool IsContainedPath(const std::string& line) {
  // On Windows a backslash separates folders, elsewhere it is part of a name; refusing it gives a
  // line one meaning.
  if (line.empty() || line.find('\\') != std::string::npos) return false;
  const fs::path path(line);
  // Both tests are needed: on Windows "C:x" is not absolute but still has a root name.
  if (path.is_absolute() || path.has_root_name()) return false;
  for (const auto& part : path)
    if (part == ".." || part == ".") return false;
  return true;
}

std::vector<std::string> ListedFiles(const std::string& index) {
  std::vector<std::string> files;
  std::istringstream lines(index);
  std::string line;
  std::getline(lines, line);  // the build stamp
  while (std::getline(lines, line)) {
    // An index with CRLF line ends leaves a carriage return here, which would become part of the
    // file name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) files.push_back(line);
  }
  return files;
}

}  // namespace

fs::path UnpackBundledContent(const std::string& source, const fs::path& target, std::string& error) {
  const fs::path unpacked = target / "content";
  std::string index;
  if (!ReadWhole(source + "content/" + kIndex, index)) {
    error = "no content index in the package (" + std::string(SDL_GetError()) + ")";
    return {};
  }
  std::string current;
  if (std::ifstream in(unpacked / kIndex, std::ios::binary); in) {
    current.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The comparison takes in the build stamp, so a new stamp over an unchanged file list unpacks
    // again.
    if (current == index) return unpacked;
  }

  // Unpack beside the old copy and swap at the end, so an interrupted unpack costs nothing.
  const fs::path fresh = target / "content.unpacking";
  std::error_code ec;
  // Clears what an interrupted run left behind, so stale files are not moved into place with the
  // new ones.
  fs::remove_all(fresh, ec);
  std::string bytes;
  for (const std::string& file : ListedFiles(index)) {
    if (!IsContainedPath(file)) {
      error = "content index names \"" + file + "\", outside the content folder";
      fs::remove_all(fresh, ec);
      return {};
    }
    if (!ReadWhole(source + "content/" + file, bytes) || !WriteWhole(fresh / file, bytes)) {
      error = "content file " + file + " did not unpack (" + std::string(SDL_GetError()) + ")";
      fs::remove_all(fresh, ec);
      return {};
    }
  }
  // The index goes last: its presence marks a complete copy.
  if (!WriteWhole(fresh / kIndex, index)) {
    error = "could not write the content index below " + target.string();
    fs::remove_all(fresh, ec);
    return {};
  }
  // The old folder goes first, because renaming onto a folder that still has files in it fails.
  fs::remove_all(unpacked, ec);
  // The rename sets ec anew, so the test below judges the move alone and not the removal before
  // it.
  fs::rename(fresh, unpacked, ec);
  if (ec) {
    error = "could not move the unpacked content into place: " + ec.message();
    return {};
  }
  log::Info("content unpacked: ", ListedFiles(index).size(), " files");
  return unpacked;
}

}  // namespace flipstick
