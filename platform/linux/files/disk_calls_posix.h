#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace sgpt {

// The calls by which files change on disk, each one a point a kill, a crash
// or a full disk can fall between. They answer as the system calls do (-1
// and errno on a failure). Abstract so that tests can fail any one of them,
// or stop the program at it, and watch what is left.
class DiskCalls {
 public:
  virtual ~DiskCalls() = default;
  virtual ssize_t Write(int fd, const char* bytes, size_t size);              // write(2)
  virtual ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at);  // pwrite(2)
  virtual int Sync(int fd);                                                   // fsync(2)
  virtual int Truncate(int fd, off_t size);                            // ftruncate(2)
  virtual int Rename(const std::string& from, const std::string& to);  // rename(2)
  virtual int Remove(const std::string& path);                         // unlink(2)
};

// 0 for a call that answered 0, else its errno.
int ErrnoUnless(int result);

// Each write goes through `calls` until all is written: 0, or the errno of
// the call that failed (kNothingWritten when one took nothing).
int WriteAllThrough(DiskCalls& calls, int fd, std::string_view bytes);
// The same from offset `at` on (pwrite(2)), the file's offset left as it is.
int WriteAllAtThrough(DiskCalls& calls, int fd, std::string_view bytes, off_t at);

// The directory a host path is in ("." for a bare name).
std::string DirectoryOf(const std::string& path);

// Makes a new or renamed name in the directory of `path` durable: 0, or the
// errno of the failure. A file system that cannot sync a directory has
// nothing more to make durable.
int SyncDirectoryOf(DiskCalls& calls, const std::string& path);

}  // namespace sgpt
