#pragma once

#include <chrono>

#include "platform/pc/clock.h"

namespace sgpt {

// When the kernel was last asked something the door asks after every piece
// it sends (a hang-up signal, a line's modem status): an answer younger than
// the span stands, and asking again would only cost a system call.
class RecentLook {
 public:
  RecentLook(Clock& clock, std::chrono::nanoseconds span) : clock_(&clock), span_(span) {}
  // True when there is no answer, or it is at least the span old; the
  // caller asks again, and this moment is kept as the answer's.
  bool Due() {
    const std::chrono::nanoseconds at = clock_->Monotonic();
    if (asked_ && at - at_ < span_) return false;
    asked_ = true;
    at_ = at;
    return true;
  }
  // Something has happened (a wait said so): the next look asks.
  void Forget() { asked_ = false; }
  // A wait has just asked the kernel and heard nothing: that answer is
  // this moment's.
  void Answered() {
    asked_ = true;
    at_ = clock_->Monotonic();
  }

 private:
  Clock* clock_;
  std::chrono::nanoseconds span_;
  bool asked_ = false;
  std::chrono::nanoseconds at_{0};
};

}  // namespace sgpt
