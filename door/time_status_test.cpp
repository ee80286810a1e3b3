#include <gtest/gtest.h>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

class TimeTest : public ::testing::Test {
 protected:
  void StartRemote(std::string_view minutes) {
    h.SetUpRemoteCaller("GR", "24", minutes);
    h.door.StartUp("SGPT.CFG");
    start = h.door.session.time.startSeconds;
    h.Sent().clear();
  }
  // One line of output, as every screen writes it, sent as a screen of its
  // own: the clock moves on between screens, and the checks of a screen's
  // pieces read it once.
  void Say(std::string_view text) {
    h.door.session.output.OutText = std::string(text);
    h.door.Emit();
    h.door.SendGathered();
  }
  DoorHarness h;
  int64_t start = 0;
};

TEST_F(TimeTest, WarnsAtTwoOneAndZeroMinutesThenEndsAfterTheLimit) {
  StartRemote("30");
  EXPECT_EQ(h.door.session.time.endSeconds, start + 1740);
  const std::string bell = "\a";
  auto warning = [&](int minutes) {
    return "** You have " + std::to_string(minutes) + " minutes remaining! **" + kCrLf +
           bell;
  };
  h.clock.Set(start + 1560);  // not yet inside the last three minutes
  Say("a");
  h.clock.Set(start + 1561);
  Say("b");
  Say("c");  // 2 again: no second warning
  h.clock.Set(start + 1621);
  Say("d");
  h.clock.Set(start + 1681);
  Say("e");
  h.clock.Set(start + 1740);  // exactly at the end: still allowed
  Say("f");
  EXPECT_EQ(h.Sent(), std::string("a") + kCrLf + "b" + kCrLf + warning(2) + "b" + kCrLf +
                          "c" + kCrLf + "d" + kCrLf + warning(1) + "d" + kCrLf + "e" +
                          kCrLf + warning(0) + "e" + kCrLf + "f" + kCrLf);
  h.Sent().clear();
  h.clock.Set(start + 1741);
  try {
    Say("g");
    FAIL() << "the visit went on past its time";
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::kTimeLimit);
  }
  const CallerStream c;
  EXPECT_EQ(h.Sent(), std::string("g") + kCrLf + c.LightRed() + "g" +
                          "TIME LIMIT EXCEEDED!" + kCrLf);
  EXPECT_EQ(h.ports.writes, "3FC=01;");  // DTR kept up through the close
}

TEST_F(TimeTest, NoWarningWhenTheFirstCheckInTheZoneFindsZeroMinutes) {
  StartRemote("30");
  h.clock.Set(start + 1700);
  Say("a");
  EXPECT_EQ(h.Sent(), std::string("a") + kCrLf);
}

TEST_F(TimeTest, AJumpPastTheEndIsTheTimeLimitWithNoWarningBeforeIt) {
  // As after the SysOp takes five minutes in the last few: the limit is
  // checked before the warning, which would have counted minutes below 0.
  StartRemote("30");
  h.clock.Set(start + 1740 + 200);
  EXPECT_THROW(Say("g"), DoorExit);
  const CallerStream c;
  EXPECT_EQ(h.Sent(), std::string("g") + kCrLf + c.LightRed() + "g" +
                          "TIME LIMIT EXCEEDED!" + kCrLf);
}

TEST_F(TimeTest, ZeroMinutesEndsTheVisitAtTheFirstOutput) {
  StartRemote("0");
  EXPECT_THROW(Say("x"), DoorExit);
}

TEST_F(TimeTest, StatusBarCellsForAConsoleSession) {
  h.door.StartUp("LOCAL");
  h.door.DrawStatusBar();
  EXPECT_EQ(h.Row(24), " SysOp" + std::string(22, ' ') + "Signpost Version 2.0" +
                           std::string(11, ' ') + "(Local)" + std::string(9, ' ') +
                           " 998");
  EXPECT_EQ(h.Row(25),
            " [Alt-D]=Drop to DOS   [F10]=Return to BBS      [F7]=Chat On"
            "  [F2]=User's Stats");
  for (int row : {24, 25}) {
    for (int column = 1; column <= 79; ++column) {
      const TextScreen::Cell& cell = h.screen.At(row, column);
      ASSERT_EQ(cell.foreground, 1) << row << "," << column;
      ASSERT_EQ(cell.background, 15) << row << "," << column;
    }
  }
  EXPECT_EQ(h.screen.At(24, 80).background, 15);
  // The text area is left empty and yellow, the cursor home and visible.
  EXPECT_TRUE(h.TextAreaLines().empty());
  EXPECT_EQ(h.screen.foreground(), 14);
  EXPECT_EQ(h.screen.row(), 1);
  EXPECT_EQ(h.screen.column(), 1);
  EXPECT_TRUE(h.screen.cursorVisible());
}

TEST_F(TimeTest, ALongCallerNamePushesTheTitleRight) {
  StartRemote("30");
  h.door.session.callerName = std::string(30, 'N');  // ends at column 31
  h.door.DrawStatusBar();
  EXPECT_EQ(h.Row(24).substr(0, 52),
            " " + std::string(30, 'N') + " Signpost Version 2.0");
  h.door.session.callerName =
      std::string(27, 'N');  // the cursor stops at the title column
  h.door.DrawStatusBar();
  EXPECT_EQ(h.Row(24).substr(0, 48), " " + std::string(27, 'N') + "Signpost Version 2.0");
}

// Nothing on the bar may wrap: a wrap onto row 25 and the line end after it
// would scroll the bar up into the text area.
TEST_F(TimeTest, TheBarNeverWrapsWhateverItHolds) {
  const std::string kLegend =
      " [Alt-D]=Drop to DOS   [F10]=Return to BBS      [F7]=Chat On"
      "  [F2]=User's Stats";
  struct Case {
    const char* minutes;
    std::string name;
    std::string rowEnd;  // row 24 from column 60
  } cases[] = {
      {"30", "Sam", "(2400)" + std::string(10, ' ') + " 29"},
      {"1000", "Sam", "(2400)" + std::string(10, ' ') + " 999"},
      {"1440", "Sam", "(2400)" + std::string(10, ' ') + " 1439"},
      {"9999", "Sam", "(2400)" + std::string(10, ' ') + " 9998"},
      {"10000", "Sam", "(2400)" + std::string(10, ' ') + " 9999"},
      // A figure the field cannot hold is shown as the bound it passes: a
      // board's seconds in place of minutes (15180) once read as 1517.
      {"10001", "Sam", "(2400)" + std::string(10, ' ') + ">9999"},
      {"15180", "Sam", "(2400)" + std::string(10, ' ') + ">9999"},
      {"1e9", "Sam", "(2400)" + std::string(10, ' ') + ">9999"},
      // The fields are written over a name too long for them.
      {"30", std::string(100, 'N'), "(2400)" + std::string(10, 'N') + " 29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minutes + std::string(" ") + std::to_string(c.name.size()));
    DoorHarness fresh;
    fresh.SetUpRemoteCaller("GR", "24", c.minutes);
    fresh.door.StartUp("SGPT.CFG");
    fresh.door.session.callerName = c.name;
    fresh.door.DrawStatusBar();
    EXPECT_EQ(fresh.Row(24).substr(59), c.rowEnd);
    EXPECT_EQ(fresh.Row(25), kLegend);
    EXPECT_TRUE(fresh.TextAreaLines().empty());
    fresh.door.AddFiveMinutes();
    fresh.door.session.output.OutText = "next";
    fresh.door.Emit();
    EXPECT_EQ(fresh.Row(25), kLegend);
    EXPECT_EQ(fresh.TextAreaLines(), std::vector<std::string>{"next"});
  }
}

TEST_F(TimeTest, MinuteChangesRedrawTheFigureAndLeaveTheLocalColourYellow) {
  StartRemote("30");
  h.door.DrawStatusBar();
  EXPECT_EQ(h.Row(24).substr(75), " 29");
  h.door.WriteInColour(colour::kLightBlue, "x");
  h.door.TakeFiveMinutes();
  EXPECT_EQ(h.Row(24).substr(75), " 24");
  EXPECT_EQ(h.screen.foreground(), 14);
  for (int i = 0; i < 6; ++i) h.door.TakeFiveMinutes();
  EXPECT_EQ(h.Row(24).substr(75), "-6");
  h.door.AddFiveMinutes();
  EXPECT_EQ(h.Row(24).substr(75), "-1");
  h.door.session.time.endSeconds -= 10000 * 60;
  h.door.TakeFiveMinutes();
  EXPECT_EQ(h.Row(24).substr(75), "<-999");
  h.door.session.time.endSeconds += 10000 * 60 + 300;
  h.door.TakeFiveMinutes();
  h.door.AddFiveMinutes();
  // Only the local screen changes.
  EXPECT_EQ(h.Sent(), "\x1B[1;33;40m" + std::string(79, ' ') + kCrLf + "\x1B[1;34;40mx");
}

// An error before the caller's end time is fixed still draws the figure: the
// one the visit would start with, and never a negative one.
TEST_F(TimeTest, AFigureBeforeTheEndTimeIsFixedIsTheVisitsStartingFigure) {
  struct Case {
    const char* name;
    std::string_view minutes;  // of the drop file; none: no drop file read
    const char* figure;
  } cases[] = {
      {"no drop file read", "", " 0"},
      {"thirty minutes granted", "30", " 29"},
      {"no minutes granted", "0", " 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness fresh;
    fresh.clock.Set(14 * 3600 + 3 * 60 + 27);
    if (!c.minutes.empty()) {
      fresh.SetUpRemoteCaller("GR", "24", c.minutes);
      fresh.line.failOpenWith = 57;
    }
    EXPECT_EQ(fresh.Run("SGPT.CFG"), 1);
    EXPECT_EQ(fresh.Row(24).substr(75), c.figure);
  }
}

}  // namespace
}  // namespace sgpt
