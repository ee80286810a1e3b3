#include "platform/linux/clock_posix.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/pc/clock.h"

namespace sgpt {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian), so that
// two local dates can be told apart by whole days whatever the time zone.
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

LocalDateTime LocalAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  LocalDateTime result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  return result;
}

int64_t DayNumber(const LocalDateTime& time) {
  return DaysFromCivil(time.year, time.month, time.day);
}

int64_t SecondsOfDay(const LocalDateTime& time) {
  return time.hour * 3600 + time.minute * 60 + time.second;
}

}  // namespace

int64_t SecondsSinceStartDay(const LocalDateTime& start, const LocalDateTime& now) {
  return (DayNumber(now) - DayNumber(start)) * 86400 + SecondsOfDay(now);
}

SystemClock::SystemClock()
    : SystemClock([] {
        // The same clock as UntilNextSecond's: time(2) may lag it by a tick.
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        return now.tv_sec;
      }) {}

namespace {

std::chrono::nanoseconds Read(clockid_t which) {
  timespec now{};
  clock_gettime(which, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// What moves CLOCK_MONOTONIC's second turns onto the time of day's, so that
// a wait for the next second of either wakes once a second, not twice.
std::chrono::nanoseconds TurnWithTheTimeOfDay() {
  const auto intoSecond = [](std::chrono::nanoseconds t) {
    return t - std::chrono::floor<std::chrono::seconds>(t);
  };
  const auto shift = intoSecond(Read(CLOCK_REALTIME)) - intoSecond(Read(CLOCK_MONOTONIC));
  return shift < std::chrono::nanoseconds(0) ? shift + std::chrono::seconds(1) : shift;
}

}  // namespace

SystemClock::SystemClock(EpochSource epochNow)
    : epochNow_(std::move(epochNow)),
      startDay_(DayNumber(LocalAt(epochNow_()))),
      monotonicShift_(TurnWithTheTimeOfDay()) {}

int64_t SystemClock::TimeOfDaySeconds() {
  const std::time_t epochSecond = epochNow_();
  if (epochSecond != lastEpochSecond_) {
    const LocalDateTime now = LocalAt(epochSecond);
    lastTimeOfDay_ = (DayNumber(now) - startDay_) * 86400 + SecondsOfDay(now);
    lastEpochSecond_ = epochSecond;
  }
  return lastTimeOfDay_;
}

LocalDateTime SystemClock::Now() { return LocalAt(epochNow_()); }

std::chrono::milliseconds SystemClock::UntilNextSecond() {
  // The time of day's seconds and the monotonic seconds turn at moments of
  // their own: a wait ends after whichever turns first, one millisecond past
  // the turn, so that it ends after it, not just before.
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const std::chrono::nanoseconds steady = Monotonic();
  const int64_t steadyIntoSecond =
      (steady - std::chrono::floor<std::chrono::seconds>(steady)).count();
  return std::chrono::milliseconds(
      1000 - std::max<int64_t>(now.tv_nsec, steadyIntoSecond) / 1'000'000 + 1);
}

std::chrono::nanoseconds SystemClock::Monotonic() {
  return Read(CLOCK_MONOTONIC) + monotonicShift_;
}

}  // namespace sgpt
