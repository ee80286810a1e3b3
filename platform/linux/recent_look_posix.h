#pragma once

#include <time.h>

#include <cstdint>

namespace sgpt {

// When the kernel was last asked something the door asks after every piece
// it sends (a hang-up signal, a line's modem status): an answer younger than
// the span stands, and asking again would only cost a system call.
class RecentLook {
 public:
  explicit constexpr RecentLook(int64_t nanoseconds) : span_(nanoseconds) {}
  // True when there is no answer, or it is at least the span old; the
  // caller asks again, and this moment is kept as the answer's.
  bool Due() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t at = int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    if (at_ != 0 && at - at_ < span_) return false;
    at_ = at;
    return true;
  }
  // Something has happened (a wait said so): the next look asks.
  void Forget() { at_ = 0; }

 private:
  int64_t span_;
  int64_t at_ = 0;
};

}  // namespace sgpt
