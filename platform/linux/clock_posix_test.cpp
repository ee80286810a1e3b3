#include "platform/linux/clock_posix.h"

#include <gtest/gtest.h>

#include <ctime>

#include "platform/pc/clock.h"

namespace sgpt {
namespace {

TEST(SecondsSinceStartDayTest, CountsOnPastMidnight) {
  struct Case {
    const char* name;
    LocalDateTime start;
    LocalDateTime now;
    int64_t seconds;
  };
  const Case cases[] = {
      {"same day", {2024, 5, 10, 23, 0, 0}, {2024, 5, 10, 23, 59, 59}, 86399},
      {"start time does not count", {2024, 5, 10, 12, 0, 0}, {2024, 5, 10, 0, 0, 1}, 1},
      {"next day", {2024, 5, 10, 23, 50, 0}, {2024, 5, 11, 0, 0, 5}, 86405},
      {"month end", {2024, 4, 30, 22, 0, 0}, {2024, 5, 1, 1, 2, 3}, 86400 + 3723},
      {"year end", {2023, 12, 31, 23, 0, 0}, {2024, 1, 1, 0, 30, 0}, 86400 + 1800},
      {"leap day", {2024, 2, 28, 23, 0, 0}, {2024, 3, 1, 0, 0, 0}, 2 * 86400},
      {"no leap day", {2023, 2, 28, 23, 0, 0}, {2023, 3, 1, 0, 0, 0}, 86400},
      {"century without leap day", {2100, 2, 28, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}, 86400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SecondsSinceStartDay(c.start, c.now), c.seconds) << c.name;
  }
}

TEST(SystemClockTest, TimeOfDayMatchesTheLocalClock) {
  SystemClock clock;
  LocalDateTime before = clock.Now();
  int64_t seconds = clock.TimeOfDaySeconds();
  LocalDateTime after = clock.Now();
  // A started clock counts from midnight of today, so it agrees with the
  // wall clock's time of day (give or take the second that may pass).
  int64_t low = SecondsSinceStartDay(before, before);
  int64_t high = SecondsSinceStartDay(before, after);
  EXPECT_GE(seconds, low);
  EXPECT_LE(seconds, high);
}

// The monotonic seconds turn with the time of day's, so that a door waiting
// for the next turn of either wakes once a second.
TEST(SystemClockTest, MonotonicSecondsTurnWithTheTimeOfDays) {
  SystemClock clock;
  timespec wall{};
  clock_gettime(CLOCK_REALTIME, &wall);
  const std::chrono::nanoseconds steady = clock.Monotonic();
  const auto steadyInto = steady - std::chrono::floor<std::chrono::seconds>(steady);
  auto apart = std::chrono::nanoseconds(wall.tv_nsec) - steadyInto;
  if (apart > std::chrono::milliseconds(500)) apart -= std::chrono::seconds(1);
  if (apart < std::chrono::milliseconds(-500)) apart += std::chrono::seconds(1);
  EXPECT_LT(std::chrono::abs(apart), std::chrono::milliseconds(5));
}

// The host clock itself, driven through a day change: the count goes on
// from 86399 to 86400 and beyond, and the local date follows the wall clock.
TEST(SystemClockTest, CountsOnPastMidnight) {
  std::tm lateEvening{};
  lateEvening.tm_year = 2024 - 1900;
  lateEvening.tm_mon = 0;  // January, far from any change of summer time
  lateEvening.tm_mday = 15;
  lateEvening.tm_hour = 23;
  lateEvening.tm_min = 59;
  lateEvening.tm_sec = 58;
  lateEvening.tm_isdst = -1;
  const std::time_t start = std::mktime(&lateEvening);
  ASSERT_NE(start, -1);
  std::time_t now = start;
  SystemClock clock([&] { return now; });
  struct Step {
    int after;  // seconds after 23:59:58
    int64_t seconds;
  } steps[] = {{0, 86398}, {1, 86399}, {2, 86400}, {7, 86405}, {86400, 2 * 86400 - 2}};
  for (const Step& step : steps) {
    now = start + step.after;
    EXPECT_EQ(clock.TimeOfDaySeconds(), step.seconds) << step.after;
  }
  now = start + 2;
  LocalDateTime date = clock.Now();
  EXPECT_EQ(date.day, 16);
  EXPECT_EQ(date.hour, 0);
  EXPECT_EQ(date.second, 0);
}

}  // namespace
}  // namespace sgpt
