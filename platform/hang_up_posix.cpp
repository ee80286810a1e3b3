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
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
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
