/*
 * Checks the report of an exit from both sides. The first tests hand ExitReportLine reports built
 * by hand and compare its wording; the later ones run a whole door in a DoorHarness and look at
 * the report it leaves behind. Together they tie the fields the door sets to the words the SysOp
 * reads.
 */
#include "door/door_exit.h"

#include <gtest/gtest.h>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

TEST(Ending, LineForEachWayTheDoorEnds) {
  struct Case {
    // Fields left out of an initializer keep their defaults, so a case without errorLogged expects
    // the words for a log that could not be written.
    ExitReport ending;
    const char* line;
  };
  const Case cases[] = {
      {{.status = ExitStatus::kReturnedToBbs}, ""},
      {{.status = ExitStatus::kRunTimeError,
        .errorCode = 53,
        .errorFile = "C:\\WC\\DOOR.SYS",
        .errorLogged = true},
       "sgpt: File not found: C:\\WC\\DOOR.SYS (logged in DPERR.LOG)"},
      {{.status = ExitStatus::kRunTimeError, .errorCode = 61, .errorFile = "BULL\\B.SCR"},
       "sgpt: Disk full: BULL\\B.SCR (DPERR.LOG could not be written)"},
      {{.status = ExitStatus::kRunTimeError,
        .errorCode = 64,
        .errorLogged = true,
        .commandLineEmpty = true},
       "sgpt: Bad file name specified: no configuration file named (sgpt SGPT.CFG, or "
       "sgpt LOCAL) (logged in DPERR.LOG)"},
      {{.status = ExitStatus::kRunTimeError, .errorCode = 57, .errorLogged = true},
       "sgpt: Comm Port I/O Error (logged in DPERR.LOG)"},
      {{.status = ExitStatus::kRunTimeError,
        .errorCode = 57,
        .errorDetail = "--line /dev/ttyUSB9: No such file or directory",
        .errorLogged = true},
       "sgpt: Comm Port I/O Error: --line /dev/ttyUSB9: No such file or directory "
       "(logged "
       "in DPERR.LOG)"},
      {{.status = ExitStatus::kCarrierLost}, "sgpt: carrier lost"},
      {{.status = ExitStatus::kTimeLimit}, "sgpt: time limit: the caller's time ran out"},
      {{.status = ExitStatus::kInactivity}, "sgpt: inactivity: no input for 5 minutes"},
      {{.status = ExitStatus::kSentBackBySysop}, "sgpt: sent back by the SysOp"},
      {{.status = ExitStatus::kRunTimeError, .noConsole = true},
       "sgpt: a console session needs a terminal to draw on, and TERM=dumb cannot"},
  };
  for (const auto& c : cases) {
    // Each case gets the same console problem, but only the one with noConsole may show it.
    EXPECT_EQ(ExitReportLine("sgpt", c.ending, "TERM=dumb cannot"), c.line);
  }
}

// A console that stopped taking output is worth a word even after the
// caller's normal return.
TEST(Ending, LineSaysTheConsoleWasDropped) {
  // With no words for the normal return there is nothing to join, so no "; " appears, unlike after
  // a lost carrier.
  EXPECT_EQ(ExitReportLine("sgpt", {.status = ExitStatus::kReturnedToBbs}, "", true),
            "sgpt: the console stopped taking output and was dropped");
  EXPECT_EQ(ExitReportLine("sgpt", {.status = ExitStatus::kCarrierLost}, "", true),
            "sgpt: carrier lost; the console stopped taking output and was dropped");
}

TEST(Ending, RunRecordsTheErrorAndWhetherItWasLogged) {
  DoorHarness h;
  // No such file was written to the harness's directory, so reading the configuration fails with
  // error 53.
  EXPECT_EQ(h.Run("NOSUCH.CFG"), 1);
  EXPECT_EQ(h.door.exitReport().status, ExitStatus::kRunTimeError);
  EXPECT_EQ(h.door.exitReport().errorCode, 53);
  EXPECT_EQ(h.door.exitReport().errorFile, "NOSUCH.CFG");
  EXPECT_TRUE(h.door.exitReport().errorLogged);
  EXPECT_FALSE(h.door.exitReport().noConsole);

  // A directory in the way of DPERR.LOG: the failure is still recorded.
  DoorHarness unlogged;
  unlogged.dir.MakeDir("DPERR.LOG");
  EXPECT_EQ(unlogged.Run("NOSUCH.CFG"), 1);
  // The code stays that of the first failure; the failed write of the log does not replace it.
  EXPECT_EQ(unlogged.door.exitReport().errorCode, 53);
  EXPECT_FALSE(unlogged.door.exitReport().errorLogged);
}

TEST(Ending, ConsoleSessionWithoutAScreenEndsAtOnce) {
  const struct {
    const char* name;
    const char* arguments;
    const char* port;  // of the drop file, or null for none
    // Whether the session is turned away for want of a screen. Only the console sessions are: the
    // COM1: caller has a line of their own. Typing nothing, that caller is ended with status 4,
    // kInactivity.
    bool refused;
  } cases[] = {
      {"LOCAL", "LOCAL", nullptr, true},
      {"COM0: drop file", "SGPT.CFG", "COM0:", true},
      {"remote caller", "SGPT.CFG", "COM1:", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.view.headless = true;
    if (c.port != nullptr) {
      // LOCAL needs neither file. The other cases reach their port through the configuration,
      // whose fifth entry names the drop file.
      h.WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
      h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys(c.port));
    }
    const int status = h.Run(c.arguments);
    EXPECT_EQ(h.door.exitReport().noConsole, c.refused);
    if (c.refused) {
      EXPECT_EQ(status, 1);
      // Nothing was waited for, shown or logged.
      EXPECT_EQ(h.wait.waits, 0);
      EXPECT_FALSE(h.dir.Exists("DPERR.LOG"));
    } else {
      // Headless, the remote caller is served until the door gives up on
      // them.
      EXPECT_EQ(status, 4);
    }
  }
}

}  // namespace
}  // namespace sgpt
