#pragma once

#include <signal.h>

#include <cstdint>

#include "platform/linux/recent_look_posix.h"
#include "platform/pc/clock.h"
#include "platform/pc/hang_up.h"

namespace sgpt {

// SIGHUP and SIGTERM taken through a signalfd: both are blocked for the
// process (so neither interrupts anything halfway, a bulletin append
// included) and read as data when the door looks. Should the descriptor
// not be made, the signals stay as they were. A program that starts a
// child must give it an unblocked signal mask and default dispositions.
class SignalFdHangUp : public HangUpSignal {
 public:
  // The looks at the descriptor are timed on `clock`'s monotonic reading.
  explicit SignalFdHangUp(Clock& clock);
  ~SignalFdHangUp() override;
  SignalFdHangUp(const SignalFdHangUp&) = delete;
  SignalFdHangUp& operator=(const SignalFdHangUp&) = delete;

  // Looks at the descriptor at most every 2 ms: a signal is seen by the
  // first call 2 ms or more after it arrived, or after a wait noted it.
  bool Raised() override;
  int WaitDescriptor() const override { return fd_; }
  void NoteInputReady() override { lastLook_.Forget(); }
  void NoteQuiet() override { lastLook_.Answered(); }

  // For a program whose process ends with this object: the signals stay
  // blocked to the end, so that a hang-up that comes while it ends (its
  // stderr line written, a sanitizer's leak check running) ends nothing
  // before its status is given.
  void KeepBlockedToTheEnd() { keepBlocked_ = true; }

 private:
  int fd_ = -1;
  bool keepBlocked_ = false;
  bool raised_ = false;
  // The door asks after every line it sends; reading the descriptor each
  // time would cost a system call per line, while a hang-up only has to be
  // seen well inside the seconds the host allows before SIGKILL.
  RecentLook lastLook_;
  sigset_t maskBefore_{};  // given back when the door is done
};

}  // namespace sgpt
