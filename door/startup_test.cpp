/*
 * Runs the door's start-up against a fake machine and checks what it leaves behind. Each test
 * writes a configuration and usually a drop file into the harness directory, calls StartUp or Run,
 * then reads the text the line was opened with and the session fields that start-up filled. The
 * cases cover remote callers, console sessions, a drop file named at the command line and a
 * carrier lost after start-up. Each case builds its own DoorHarness, so no session state carries
 * over.
 */
#include <gtest/gtest.h>

#include <optional>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

std::string CallInfo(std::string_view port, std::string_view rateCode,
                     std::string_view colour, std::string_view dataBits) {
  std::vector<std::string> lines = {"Jane Caller",
                                    std::string(rateCode),
                                    "Eastvale, ST",
                                    "50",
                                    "45",
                                    std::string(colour),
                                    "SECRET",
                                    "42",
                                    "2700",
                                    "14:00",
                                    "14:00 12-01-92",
                                    "1,2",
                                    "0",
                                    "0",
                                    "0",
                                    "0",
                                    "555-0100",
                                    "11-30-92",
                                    "NOVICE",
                                    "Z",
                                    "12-01-92",
                                    "12",
                                    "24",
                                    "100",
                                    "3",
                                    "7",
                                    std::string(dataBits),
                                    "REMOTE",
                                    std::string(port),
                                    "01-02-70",
                                    "19200",
                                    "Y",
                                    "2400/ARQ",
                                    "12-01-92 14:00",
                                    "1",
                                    "5"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST(StartUp, OpenTextRateAndColourFromTheDropFile) {
  struct Case {
    const char* name;
    const char* bbsType;
    std::string dropFile;
    const char* lockedBaud;
    const char* openText;
    const char* baudText;
    bool colour;
  };
  // A locked rate changes only the open text: at 38400 the port opens at 38400 while baudText
  // stays "2400". Rate code "0" gives 2400 and "3" gives 9600, while "5" leaves both the rate and
  // baudText empty. Seven data bits select even parity, and "x" drops everything after the rate.
  // Only upper-case "COLOR" turns colour on.
  const Case cases[] = {
      {"DOOR.SYS at 2400", "2", DoorHarness::DoorSys("COM1:"), "NO",
       "COM1:2400,N,8,1,CS,DS,CD", "2400", true},
      {"locked at 38400", "2", DoorHarness::DoorSys("COM1:"), "38400",
       "COM1:38400,N,8,1,CS,DS,CD", "2400", true},
      {"CALLINFO.BBS on COM2", "1", CallInfo("COM2", "0", "COLOR", "8"), "no",
       "COM2:2400,N,8,1,CS,DS,CD", "2400", true},
      {"CALLINFO.BBS local rate code, 7 bits, mono", "1",
       CallInfo("COM1", "5", "MONO", "7"), "NO", "COM1:,E,7,1,CS,DS,CD", "", false},
      {"lower-case colour word", "1", CallInfo("COM1", "3", "color", "x"), "NO",
       "COM1:9600", "9600", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.WriteConfig({c.bbsType, "Night Owl", "Sam", "Sysop", "C:\\BBS\\DROP.TXT",
                   c.lockedBaud, "", ""});
    // The configuration says C:\BBS\DROP.TXT, so finding this file also shows that the drive is
    // dropped and case is ignored.
    h.dir.WriteFile("BBS/drop.txt", c.dropFile);
    h.door.StartUp("sgpt.cfg");
    EXPECT_EQ(h.line.openText, c.openText);
    EXPECT_EQ(h.door.session.line.baudText, c.baudText);
    EXPECT_EQ(h.door.session.callerName, "Jane Caller");
    EXPECT_EQ(h.door.session.output.ansiBrightWhite, c.colour ? "\x1B[1;37;40m" : "");
    EXPECT_FALSE(h.door.session.localMode);
  }
}

TEST(StartUp, ConsoleSessionsFromTheCommandLineAndFromADropFile) {
  DoorHarness local;
  // CommandLineText strips the leading blanks and upper-cases the rest, so this matches "LOCAL".
  local.door.StartUp("  local");
  EXPECT_TRUE(local.door.session.localMode);
  EXPECT_EQ(local.door.session.callerName, "SysOp");
  EXPECT_EQ(local.door.session.line.baudText, "Local");
  // LOCAL grants 999 minutes and GrantedEndSeconds takes one off: 999 * 60 - 60 = 998 * 60.
  EXPECT_EQ(local.door.session.time.endSeconds - local.door.session.time.startSeconds,
            998 * 60);

  DoorHarness com0;
  com0.WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
  com0.dir.WriteFile("door.sys", DoorHarness::DoorSys("COM0:", "GR", "24", "30"));
  com0.door.StartUp("SGPT.CFG");
  EXPECT_TRUE(com0.door.session.localMode);
  EXPECT_EQ(com0.door.session.callerName, "Jane Caller");
  EXPECT_EQ(com0.door.session.line.portName, "COM0:");
  // Thirty minutes granted, less the same one: 30 * 60 - 60 = 1740.
  EXPECT_EQ(com0.door.session.time.endSeconds - com0.door.session.time.startSeconds,
            1740);
  // A COM0: caller is served at the console, so the port is neither opened nor read.
  EXPECT_EQ(com0.line.opens, 0);
  EXPECT_EQ(com0.ports.reads, 0);
}

// One SGPT.CFG for every node: the board names each node's drop file.
TEST(StartUp, ADropFileNamedOnTheCommandLineReplacesTheConfigurationsOne) {
  struct Case {
    const char* name;
    const char* dropFilePath;
    const char* callerName;
    std::optional<HandedOverLine> handedOver;
  } cases[] = {
      {"the configuration's", "", "Jane Caller", std::nullopt},
      {"a Linux path to a DOOR32.SYS", "node2/door32.sys", "Night Visitor",
       HandedOverLine{HandedOverLine::Kind::kTelnet, "7"}},
      {"a DOS path", "C:\\NODE2\\DOOR32.SYS", "Night Visitor",
       HandedOverLine{HandedOverLine::Kind::kTelnet, "7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.WriteConfig(
        {"2", "Night Owl", "Sam", "Sysop", "C:\\NODE1\\DOOR.SYS", "NO", "", ""});
    h.dir.WriteFile("NODE1/DOOR.SYS", DoorHarness::DoorSys("COM1:"));
    // Comm type 2 and handle 7 on the first two lines become the kTelnet line "7" expected above.
    // Both spellings of the path must reach this one file.
    h.dir.WriteFile(
        "node2/door32.sys",
        "2\n7\n2400\nLantern BBS 1.12\n42\nNight Visitor\nnv\n50\n30\n1\n2\n");
    h.door.StartUp("SGPT.CFG", c.dropFilePath);
    EXPECT_EQ(h.door.session.callerName, c.callerName);
    EXPECT_EQ(h.line.handedOver, c.handedOver);
  }
  DoorHarness missing;
  missing.SetUpRemoteCaller();
  // The configuration's own drop file is readable, yet a missing named one is an error, not a
  // reason to fall back on it. Run turns the failure into exit status 1 and reports the path as it
  // was given.
  EXPECT_EQ(missing.Run("SGPT.CFG", "node9/door.sys"), 1);
  EXPECT_EQ(missing.door.exitReport().errorFile, "node9/door.sys");
  EXPECT_EQ(missing.door.exitReport().errorCode, 76);
}

TEST(StartUp, CarrierLossTellsOnlyTheSysop) {
  DoorHarness h;
  h.SetUpRemoteCaller();  // BBS name "Night Owl", 9 characters
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  // CTS stays on, so only the missing carrier can end the visit and the output is not held back.
  h.ports.registers[0x3FE] = uart::kCts;
  try {
    h.door.session.output.OutText = "lost";
    h.door.Emit();
    // Without this the test would pass when Emit returns normally, since the status is checked
    // only in the handler.
    FAIL() << "the visit went on without a carrier";
  } catch (const DoorExit& exit) {
    EXPECT_EQ(exit.status, ExitStatus::kCarrierLost);
  }
  // The pending text still reaches the caller, but the carrier message shows on the local screen
  // alone.
  EXPECT_EQ(h.Sent(), std::string("lost") + kCrLf);
  // The message is 31 characters plus the 9 of the name, so centring 40 in 80 columns leaves 20
  // blanks.
  EXPECT_EQ(h.TextAreaLines(),
            std::vector<std::string>{std::string(20, ' ') +
                                     "Carrier Dropped - Returning to Night Owl"});
  EXPECT_EQ(h.Row(5).substr(20, 7), "Carrier");
  EXPECT_EQ(h.ports.writes, "3FC=01;");
}

}  // namespace
}  // namespace sgpt
