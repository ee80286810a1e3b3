#pragma once

#include <chrono>
#include <cstdint>

#include "platform/pc/clock.h"

namespace sgpt {

// A clock the test moves by hand. Advance moves the time of day and the
// monotonic time together; Set moves the time of day alone, as a
// daylight-saving change or a corrected clock does.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t seconds = 12 * 3600) : seconds_(seconds) {}
  int64_t TimeOfDaySeconds() override {
    ++reads;
    return seconds_;
  }
  LocalDateTime Now() override;
  std::chrono::nanoseconds Monotonic() override {
    ++reads;
    return monotonic_;
  }
  void Advance(int64_t seconds) { Advance(std::chrono::seconds(seconds)); }
  // The time of day counts on at each whole second passed.
  void Advance(std::chrono::nanoseconds by);
  void Set(int64_t seconds) { seconds_ = seconds; }
  // The calendar date that TimeOfDaySeconds counts from.
  LocalDateTime date{1992, 1, 15, 0, 0, 0};
  // How often the time of day or the monotonic time was read.
  int reads = 0;

 private:
  int64_t seconds_;
  std::chrono::nanoseconds monotonic_{0};
  std::chrono::nanoseconds intoSecond_{0};  // passed since seconds_ last counted on
};

}  // namespace sgpt
