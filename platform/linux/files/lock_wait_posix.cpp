#include "platform/linux/files/lock_wait_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/wait.h"

namespace sgpt {

namespace {

// How often a wait that watches a caller's line asks after its carrier: a
// lost carrier has no descriptor to wake the wait.
constexpr std::chrono::milliseconds kCarrierLook{100};

int LockWhole(int fd, int command) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  return ::fcntl(fd, command, &lock) == 0 ? 0 : errno;
}

// True when the lock is held now, or cannot be had on this file system.
bool TryLock(int fd) {
  int error;
  while ((error = LockWhole(fd, F_OFD_SETLK)) == EINTR) {
  }
  return error != EAGAIN && error != EACCES;
}

// Interrupts a thread's F_OFD_SETLKW: its handler does nothing, and it is
// installed without SA_RESTART, so that the request returns EINTR.
int WakeSignal() { return SIGRTMIN; }
void IgnoreWake(int) {}

// The kernel's wait for the lock of the file open at `fd`, made on a thread
// of its own from construction to destruction.
class KernelLockRequest {
 public:
  explicit KernelLockRequest(int fd)
      : answered_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    struct sigaction wake {};
    wake.sa_handler = IgnoreWake;
    sigemptyset(&wake.sa_mask);
    ::sigaction(WakeSignal(), &wake, &before_);
    thread_ = std::thread([this, fd] { Run(fd); });
  }
  // Stops the request, and waits for its thread to end.
  ~KernelLockRequest() {
    stop_ = true;
    while (!finished_) {
      ::pthread_kill(thread_.native_handle(), WakeSignal());
      // The signal may have come just before the thread asked the kernel:
      // it is sent again until the thread has ended.
      pollfd answered{answered_.get(), POLLIN, 0};
      ::poll(&answered, 1, 1);
    }
    thread_.join();
    ::sigaction(WakeSignal(), &before_, nullptr);
  }
  KernelLockRequest(const KernelLockRequest&) = delete;
  KernelLockRequest& operator=(const KernelLockRequest&) = delete;

  // Readable once the thread has the lock or the kernel's answer that it
  // cannot be had.
  int descriptor() const { return answered_.get(); }
  bool answered() const { return finished_; }

 private:
  void Run(int fd) {
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, WakeSignal());
    ::pthread_sigmask(SIG_UNBLOCK, &wake, nullptr);
    while (!stop_ && LockWhole(fd, F_OFD_SETLKW) == EINTR) {
    }
    finished_ = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(answered_.get(), &one, sizeof one);
  }

  UniqueFd answered_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  struct sigaction before_ {};
  std::thread thread_;
};

}  // namespace

LockWaiter::LockWaiter(const BulletinLockWait& wait)
    : wait_(wait), start_(wait.clock.Monotonic()) {}

bool LockWaiter::Take(int fd, std::string_view dosPath, const std::string& hostPath) {
  if (TryLock(fd)) return true;
  if (!waited_ && wait_.beforeWaiting) wait_.beforeWaiting();
  waited_ = true;
  const KernelLockRequest request(fd);
  while (!request.answered()) {
    if (wait_.hangUp.Raised() || (wait_.carrierLost && wait_.carrierLost())) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        wait_.limit - (wait_.clock.Monotonic() - start_));
    if (left.count() <= 0) {
      FailFileOperation(error_code::kPathFileAccess, "wait for the lock of", dosPath,
                        hostPath, EAGAIN);
    }
    const int watched[] = {wait_.hangUp.WaitDescriptor(), request.descriptor()};
    const WaitResult result = wait_.wait.WaitForInput(
        watched, wait_.carrierLost ? std::min(left, kCarrierLook) : left);
    if (result.Readable(0)) wait_.hangUp.NoteInputReady();
  }
  return true;
}

}  // namespace sgpt
