#pragma once

#include <chrono>
#include <cstdint>

namespace sgpt {

struct LocalDateTime {
  int year = 1980;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// The system clock. Abstract so tests can drive time; nothing else in the
// programs reads the system time, the monotonic time included.
class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since midnight of the day the program started. Past
  // midnight the count goes on (86400 and up), so limits set before midnight
  // still run out after it.
  virtual int64_t TimeOfDaySeconds() = 0;
  // The local date and time, for logs.
  virtual LocalDateTime Now() = 0;
  // How long until TimeOfDaySeconds(), or the whole seconds of Monotonic(),
  // next count on: the longest a wait may sleep without noticing a time
  // check late.
  virtual std::chrono::milliseconds UntilNextSecond() { return std::chrono::seconds(1); }
  // Time since an unspecified start on a clock that only goes forward and
  // that nobody sets (no daylight-saving change, no correction of the time
  // of day moves it): every limit that is a duration is counted on it.
  virtual std::chrono::nanoseconds Monotonic() = 0;
};

}  // namespace sgpt
