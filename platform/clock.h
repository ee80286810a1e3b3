#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>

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
// programs reads the system time.
class Clock {
 public:
  virtual ~Clock() = default;
  // Whole seconds since midnight of the day the program started. Past
  // midnight the count goes on (86400 and up), so limits set before midnight
  // still run out after it.
  virtual int64_t TimeOfDaySeconds() = 0;
  // The local date and time, for logs.
  virtual LocalDateTime Now() = 0;
  // How long until TimeOfDaySeconds() next counts on: the longest a wait may
  // sleep without noticing a time check late.
  virtual std::chrono::milliseconds UntilNextSecond() { return std::chrono::seconds(1); }
};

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

 private:
  EpochSource epochNow_;
  int64_t startDay_;  // days since the epoch of the starting local date
  // The door asks several times for every line it writes; the local time is
  // worked out once a second.
  int64_t lastEpochSecond_ = -1;
  int64_t lastTimeOfDay_ = 0;
};

}  // namespace sgpt
