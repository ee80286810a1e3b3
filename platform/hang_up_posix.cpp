#include "platform/hang_up_posix.h"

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

SignalFdHangUp::SignalFdHangUp() {
  const sigset_t signals = HangUpSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &signals, &before);
  fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
  // Signals blocked with no descriptor to read them would never be seen: the
  // host's hang-up then ends the process as it ends any program.
  if (fd_ < 0) sigprocmask(SIG_SETMASK, &before, nullptr);
}

SignalFdHangUp::~SignalFdHangUp() {
  if (fd_ >= 0) close(fd_);
}

bool SignalFdHangUp::Raised() {
  signalfd_siginfo info;
  while (!raised_ && fd_ >= 0 && read(fd_, &info, sizeof info) == sizeof info) {
    raised_ = true;
  }
  return raised_;
}

}  // namespace sgpt
