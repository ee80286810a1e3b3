/*
 * Passes each disk change to its system call, and builds on those virtual calls the loops that
 * finish a short write and the sync of a parent directory. The helpers write and sync through the
 * DiskCalls they are given, so an override sees each attempt, though the directory is opened
 * directly.
 */
#include "platform/linux/files/disk_calls_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/write_all_posix.h"

namespace sgpt {

ssize_t DiskCalls::Write(int fd, const char* bytes, size_t size) {
  return ::write(fd, bytes, size);
}
ssize_t DiskCalls::WriteAt(int fd, const char* bytes, size_t size, off_t at) {
  return ::pwrite(fd, bytes, size, at);
}
int DiskCalls::Sync(int fd) { return ::fsync(fd); }
int DiskCalls::Truncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int DiskCalls::Rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int DiskCalls::Remove(const std::string& path) { return ::unlink(path.c_str()); }

// errno must still be that of the failed call, so nothing may run in between.
int ErrnoUnless(int result) { return result == 0 ? 0 : errno; }

namespace {

// Calls `write` on what is still to be written until all is: 0, or the errno
// of the call that failed (kNothingWritten when one took nothing).
template <typename WriteOnce>
int WriteAllWith(std::string_view bytes, WriteOnce write) {
  while (!bytes.empty()) {
    const ssize_t written = write(bytes);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // Trying again here could loop forever, as `bytes` would not shrink.
    if (written == 0) return kNothingWritten;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

}  // namespace

int WriteAllThrough(DiskCalls& calls, int fd, std::string_view bytes) {
  return WriteAllWith(bytes, [&](std::string_view rest) {
    return calls.Write(fd, rest.data(), rest.size());
  });
}

int WriteAllAtThrough(DiskCalls& calls, int fd, std::string_view bytes, off_t at) {
  return WriteAllWith(bytes, [&](std::string_view rest) {
    const ssize_t written = calls.WriteAt(fd, rest.data(), rest.size(), at);
    // An interrupted call's -1 must not move the offset; 4 bytes taken at 100 go on at 104.
    if (written > 0) at += written;
    return written;
  });
}

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // For "/a" the slash is at 0, where substr would give an empty path.
  return slash == 0 ? "/" : path.substr(0, slash);
}

int SyncDirectoryOf(DiskCalls& calls, const std::string& path) {
  UniqueFd dir(::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return errno;
  const int err = ErrnoUnless(calls.Sync(dir.get()));
  // fsync answers EINVAL where syncing is unsupported; other errors, such as EIO, are passed on.
  return err == EINVAL ? 0 : err;
}

}  // namespace sgpt
