#pragma once
// One game per profile folder: an exclusive lock held on the folder for the life of the
// process. Each game caches its profile in memory, so a second one writing the same folder
// would overwrite the first's coins with its own stale copy. The operating system drops the
// lock when the process ends, however it ends.
#include <filesystem>
#include <memory>
#include <string>

namespace flipstick {

class ProfileLock {
 public:
  enum class Result { Locked, InUse, Unavailable };

  // Creates the folder if needed and locks it. InUse: another process holds it. Unavailable:
  // the folder cannot be opened (the store then cannot write there either, so the game plays
  // on from memory); `error` says why.
  static Result Acquire(const std::filesystem::path& dataDir, std::unique_ptr<ProfileLock>& lock, std::string& error);

  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

 private:
  explicit ProfileLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace flipstick
