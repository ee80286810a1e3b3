#include "platform/linux/hang_up_posix.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace sgpt {

namespace {

sigset_t HangUpSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGHUP);
  sigaddset(&signals, SIGTERM);
  return signals;
}

}  // namespace

SignalFdHangUp::SignalFdHangUp(Clock& clock)
    : lastLook_(clock, std::chrono::milliseconds(2)) {
  const sigset_t signals = HangUpSignals();
  sigprocmask(SIG_BLOCK, &signals, &maskBefore_);
  fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  // Signals blocked with no descriptor to read them would never be seen: the
  // host's hang-up then ends the process as it ends any program.
  if (fd_ < 0) sigprocmask(SIG_SETMASK, &maskBefore_, nullptr);
}

SignalFdHangUp::~SignalFdHangUp() {
  if (fd_ < 0) return;
  // A hang-up that came after the one the door acted on is taken here, so
  // that giving the mask back does not end the process by it.
  signalfd_siginfo info;
  while (read(fd_, &info, sizeof info) == sizeof info) {
  }
  close(fd_);
  // A hang-up that comes after the drain would still end the process when
  // the mask is given back.
  if (!keepBlocked_) sigprocmask(SIG_SETMASK, &maskBefore_, nullptr);
}

bool SignalFdHangUp::Raised() {
  if (raised_ || fd_ < 0) return raised_;
  if (!lastLook_.Due()) return false;
  signalfd_siginfo info;
  raised_ = read(fd_, &info, sizeof info) == sizeof info;
  return raised_;
}

}  // namespace sgpt
