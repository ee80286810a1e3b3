/*
 * Derives the time of day from a second count moved by hand and carries fractions between
 * advances.
 */
#include "testing/fake_clock.h"

namespace sgpt {

LocalDateTime FakeClock::Now() {
  LocalDateTime now = date;
  const int64_t inDay = seconds_ % 86400;
  now.hour = static_cast<int>(inDay / 3600);
  now.minute = static_cast<int>(inDay / 60 % 60);
  now.second = static_cast<int>(inDay % 60);
  return now;
}

void FakeClock::Advance(std::chrono::nanoseconds by) {
  monotonic_ += by;
  intoSecond_ += by;
  // Two advances of 600 ms count one second and keep 200 ms.
  const auto whole = std::chrono::floor<std::chrono::seconds>(intoSecond_);
  seconds_ += whole.count();
  intoSecond_ -= whole;
}

}  // namespace sgpt
