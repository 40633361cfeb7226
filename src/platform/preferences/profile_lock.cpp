#include "platform/preferences/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace flipstick {

ProfileLock::Result ProfileLock::Acquire(const std::filesystem::path& dataDir, std::unique_ptr<ProfileLock>& lock,
                                         std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  // The folder itself is locked: no extra file to leave behind, and a read-only folder locks too.
  const int fd = open(dataDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return Result::Unavailable;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    error = std::strerror(err);
    return err == EWOULDBLOCK ? Result::InUse : Result::Unavailable;
  }
  lock.reset(new ProfileLock(fd));
  return Result::Locked;
}

ProfileLock::~ProfileLock() { close(fd_); }

}  // namespace flipstick
