// How the door waits: asleep in the wait until input or the next second,
// with the screen painted first, and never past a hang-up.
#include <gtest/gtest.h>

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
      harness.clock.Set(start + slept.count() / 1000);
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

}  // namespace
}  // namespace sgpt
