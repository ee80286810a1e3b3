#pragma once

#include <cstdint>

#include "platform/pc/clock.h"

namespace sgpt {

// A clock the test moves by hand.
class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t seconds = 12 * 3600) : seconds_(seconds) {}
  int64_t TimeOfDaySeconds() override { return seconds_; }
  LocalDateTime Now() override;
  void Advance(int64_t seconds) { seconds_ += seconds; }
  void Set(int64_t seconds) { seconds_ = seconds; }
  // The calendar date that TimeOfDaySeconds counts from.
  LocalDateTime date{1992, 1, 15, 0, 0, 0};

 private:
  int64_t seconds_;
};

}  // namespace sgpt
