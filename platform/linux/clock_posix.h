#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

#include "platform/pc/clock.h"

namespace sgpt {

// Seconds from midnight of the date of `start` to `now`: the time of day of
// `now` plus a whole day for every date change since `start`, so that the
// count goes on past midnight.
int64_t SecondsSinceStartDay(const LocalDateTime& start, const LocalDateTime& now);

// Local time of the host.
class SystemClock : public Clock {
 public:
  // Seconds since the epoch, as time(2) gives them; tests pass their own.
  using EpochSource = std::function<std::time_t()>;

  SystemClock();
  explicit SystemClock(EpochSource epochNow);
  int64_t TimeOfDaySeconds() override;
  LocalDateTime Now() override;
  std::chrono::milliseconds UntilNextSecond() override;
  // CLOCK_MONOTONIC, shifted by less than a second so that its seconds turn
  // when the time of day's do (as they did when the clock was made).
  std::chrono::nanoseconds Monotonic() override;

 private:
  EpochSource epochNow_;
  int64_t startDay_;  // days since the epoch of the starting local date
  // The door asks several times for every line it writes; the local time is
  // worked out once a second.
  int64_t lastEpochSecond_ = -1;
  int64_t lastTimeOfDay_ = 0;
  std::chrono::nanoseconds monotonicShift_;
};

}  // namespace sgpt
