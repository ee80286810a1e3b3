// How the door waits: asleep in the wait until input or the next second,
// with the screen painted first, and never past a hang-up.
#include <gtest/gtest.h>

#include <optional>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

using std::chrono_literals::operator""ms;

// A door whose waits take the time they ask for: the clock moves on by each
// wait's timeout, counted in milliseconds. Counts the waits that found the
// screen not painted since its last change.
struct SleepingDoor {
  SleepingDoor() {
    harness.wait.onWait = [this] {
      if (harness.wait.waits > DoorHarness::kMostWaits)
        throw std::runtime_error("the door waited for input forever");
      if (harness.view.paintedGeneration() != harness.screen.generation()) ++stalePaints;
      slept += harness.wait.timeouts.back();
      harness.clock.Advance(harness.wait.timeouts.back());
      if (onWait) onWait();
    };
  }
  DoorHarness harness;
  int64_t start = harness.clock.TimeOfDaySeconds();
  std::chrono::milliseconds slept{0};
  int stalePaints = 0;
  std::function<void()> onWait;
};

TEST(DoorWaits, AnIdleDoorSleepsASecondAtATimeOnAPaintedScreen) {
  struct Case {
    const char* name;
    bool remote;
  };
  for (const Case& c : {Case{"console", false}, Case{"remote caller", true}}) {
    SCOPED_TRACE(c.name);
    SleepingDoor door;
    DoorHarness& h = door.harness;
    if (c.remote) {
      h.SetUpRemoteCaller();
    } else {
      h.SetUpConsoleCaller("", "");
    }
    // Title and intro, then the menu left alone until the inactivity limit.
    h.keyboard.PushText("\r\r");
    EXPECT_EQ(h.Run("SGPT.CFG"), static_cast<int>(ExitStatus::kInactivity));
    EXPECT_EQ(door.stalePaints, 0);
    const int64_t seconds = h.clock.TimeOfDaySeconds() - door.start;
    EXPECT_GE(seconds, 300);
    EXPECT_LE(h.wait.waits, 2 * seconds + 2) << "waits in " << seconds << " s";
    for (std::chrono::milliseconds timeout : h.wait.timeouts) {
      ASSERT_GT(timeout, 0ms);
      ASSERT_LE(timeout, 1000ms);
    }
  }
}

// A console terminal that hangs up ends a console session as a lost carrier
// does, at the next pass; with a remote caller the door serves the caller
// on without a local view.
TEST(DoorWaits, ATerminalHangUpEndsOnlyAConsoleSession) {
  DoorHarness console;
  console.SetUpConsoleCaller("", "");
  console.wait.result.SetHungUp(0);
  EXPECT_EQ(console.Run("SGPT.CFG"), static_cast<int>(ExitStatus::kCarrierLost));
  EXPECT_EQ(console.wait.waits, 1);

  DoorHarness remote;
  remote.SetUpRemoteCaller();
  remote.wait.result.SetHungUp(0);
  // Title, intro, menu choice 3 and yes, a key at each wait.
  const std::string keys = "\r\r3\rY\r";
  size_t next = 0;
  remote.wait.onWait = [&] {
    if (next < keys.size()) remote.line.CallerTypes(keys.substr(next++, 1));
  };
  EXPECT_EQ(remote.Run("SGPT.CFG"), static_cast<int>(ExitStatus::kReturnedToBbs));
  EXPECT_TRUE(remote.keyboard.HungUp());
  EXPECT_EQ(remote.wait.waits, static_cast<int>(keys.size()));
}

// A caller who stops reading holds the door's bytes on the line; the wait for
// room keeps the visit's limits and the host's hang-up. The harness's clock
// moves a second a wait. Five minutes without a byte taken end the visit in
// the 301st second, as the inactivity limit counts; that ending goes as far
// as the line takes it at once, even with CTS off by then.
TEST(DoorWaits, ACallerWhoStopsReadingDoesNotHoldTheNode) {
  constexpr int kSendFd = 60;
  constexpr int kHangUpFd = 61;
  struct Case {
    const char* name;
    const char* minutes;
    // Seconds into the visit at which the caller takes one byte; from the
    // last on it reads all.
    std::vector<int> readsAt;
    int hangUpAt;  // 0: never
    ExitStatus status;
    const char* localText;
    int ctsOffAt = 0;  // 0: never
  };
  const Case cases[] = {
      {"never reads",
       "30",
       {},
       0,
       ExitStatus::kInactivity,
       "No input in 5 minutes!  Returning to BBS."},
      {"never reads, and CTS goes off",
       "30",
       {},
       0,
       ExitStatus::kInactivity,
       "No input in 5 minutes!  Returning to BBS.",
       100},
      {"time runs out first", "3", {}, 0, ExitStatus::kTimeLimit, "TIME LIMIT EXCEEDED!"},
      {"host hangs up",
       "30",
       {},
       10,
       ExitStatus::kCarrierLost,
       "Carrier Dropped - Returning to Night Owl"},
      // Nearly the limit between bytes, three times: the limit counts from
      // the last byte the caller took.
      {"slow reader", "30", {290, 580, 870}, 0, ExitStatus::kReturnedToBbs, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.SetUpRemoteCaller("GR", "24", c.minutes);
    h.line.sendDescriptor = kSendFd;
    h.hangUp.descriptor = kHangUpFd;
    h.line.callerStopsReading = true;
    const int64_t start = h.clock.TimeOfDaySeconds();
    std::optional<int64_t> stalledFrom;
    size_t nextRead = 0;
    const std::string keys = "\r\r3\rY\r";
    size_t nextKey = 0;
    h.wait.onWait = [&] {
      if (h.wait.waits > DoorHarness::kMostWaits) throw std::runtime_error("hung");
      if (h.wait.output >= 0 && !stalledFrom) stalledFrom = h.clock.TimeOfDaySeconds();
      h.clock.Advance(1);
      const int64_t now = h.clock.TimeOfDaySeconds() - start;
      if (c.ctsOffAt != 0 && now >= c.ctsOffAt)
        h.ports.registers[0x3FE] = uart::kCarrierDetect;
      if (h.wait.output >= 0) {
        EXPECT_EQ(h.wait.output, kSendFd);
        EXPECT_EQ(h.wait.descriptors, std::vector<int>{kHangUpFd});
      }
      if (c.hangUpAt != 0 && now >= c.hangUpAt) h.hangUp.raised = true;
      if (nextRead < c.readsAt.size() && now >= c.readsAt[nextRead]) {
        h.line.sent += h.line.held.substr(0, 1);
        h.line.held.erase(0, 1);
        h.line.callerStopsReading = ++nextRead < c.readsAt.size();
      }
      // Keys come at the door's prompts: it waits there with nothing held.
      if (h.wait.output < 0 && nextKey < keys.size())
        h.line.CallerTypes(keys.substr(nextKey++, 1));
    };
    EXPECT_EQ(h.Run("SGPT.CFG"), static_cast<int>(c.status));
    if (*c.localText != '\0') {
      const std::vector<std::string> lines = h.TextAreaLines();
      ASSERT_FALSE(lines.empty());
      EXPECT_NE(lines.back().find(c.localText), std::string::npos) << lines.back();
    }
    if (c.status == ExitStatus::kInactivity) {
      ASSERT_TRUE(stalledFrom);
      EXPECT_EQ(h.clock.TimeOfDaySeconds() - *stalledFrom, 301);
    }
    EXPECT_FALSE(h.line.IsOpen());
  }
}

}  // namespace
}  // namespace sgpt
