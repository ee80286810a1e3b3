#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "services/bulletin_files.h"

namespace sgpt {

// Waits for the exclusive lock (an open file description's lock, F_OFD_*)
// of whole files, all with one limit counted from the start of the first
// wait on the clock's monotonic reading.
//
// A lock that is free is taken at once. One held by another is handed over
// by the kernel: a thread of the wait's own asks for it with F_OFD_SETLKW,
// so that the kernel gives it the moment the holder lets go, while the
// program waits, as in any other wait, on the host's hang-up and on the
// thread's word that it has the lock. A hang-up, a lost carrier or the limit
// ends the wait at once: the thread's request is interrupted by a signal of
// its own and the thread ends; should the kernel have given it the lock
// just then, the lock goes with the file's descriptor.
class LockWaiter {
 public:
  explicit LockWaiter(const BulletinLockWait& wait);

  // True once the lock of the file open at `fd` is held. False when the
  // host hung up, or the caller's line lost its carrier, while another held
  // it. Throws DosError 75 naming the file once the limit has passed. A file
  // system that cannot lock at all lets the holder through, as it always did.
  bool Take(int fd, std::string_view dosPath, const std::string& hostPath);

 private:
  BulletinLockWait wait_;
  bool waited_ = false;
  std::chrono::nanoseconds start_;
};

}  // namespace sgpt
