// Callers a DOOR32.SYS hands over, and COM0: callers the host serves.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/pc/dos_error.h"
#include "testing/door_harness.h"

namespace sgpt {
namespace {

std::string Door32Sys(std::string_view commType, std::string_view handle,
                      std::string_view emulation) {
  return std::string(commType) + "\n" + std::string(handle) +
         "\n2400\nLantern BBS 1.12\n42\n" + "Jane Caller\nJaycee\n50\n30\n" +
         std::string(emulation) + "\n1\n";
}

// The first entry "2" keeps the file from being read as a CALLINFO.BBS; the fifth entry is the
// drop file's DOS path.
void WriteConfigFor(DoorHarness& h, std::string_view dropFile) {
  h.WriteConfig({"2", "Night Owl", "Sam", "Sysop", std::string(dropFile), "NO",
                 "BULL\\BULL1.SCR", "BULL\\BULL1.BBS"});
}

TEST(Door32, EachCommTypeGivesItsChannel) {
  using Kind = HandedOverLine::Kind;
  struct Case {
    const char* name;
    const char* commType;
    const char* emulation;
    bool servesCom0;
    const char* openText;  // "" when nothing is opened
    std::optional<HandedOverLine> handedOver;
    bool colour;
    // The handle that names a connected socket the door inherited.
    const char* connectedSocket = "";
  } cases[] = {
      {"telnet socket, ANSI", "2", "1", false, "COM1:2400,N,8,1,CS,DS,CD",
       HandedOverLine{Kind::kTelnet, "7"}, true},
      {"serial descriptor, ASCII", "1", "0", false, "COM1:2400,N,8,1,CS,DS,CD",
       HandedOverLine{Kind::kSerial, "7"}, false},
      {"console", "0", "1", false, "", std::nullopt, false},
      {"console, a socket on another handle", "0", "1", false, "", std::nullopt, false,
       "8"},
      // WWIV on Unix writes comm type 0 beside its telnet caller's socket.
      {"telnet socket, comm type 0", "0", "1", false, "COM1:2400,N,8,1,CS,DS,CD",
       HandedOverLine{Kind::kTelnet, "7"}, true, "7"},
      {"caller on standard I/O", "0", "1", true, "COM0:2400,N,8,1,CS,DS,CD", std::nullopt,
       true},
      {"unknown comm type", "3", "1", false, "2400,N,8,1,CS,DS,CD", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.line.servesCom0 = c.servesCom0;
    // The line's answers must be in place before StartUp, which picks the channel and opens it.
    // Every case writes handle "7", so a connected socket "7" is this caller's and "8" is not.
    h.line.connectedSocket = c.connectedSocket;
    WriteConfigFor(h, "C:\\DOORS\\door32.sys");
    // Written under another letter case than the configured path, so each case also relies on the
    // DOS path finding the file whatever its case.
    h.dir.WriteFile("doors/DOOR32.SYS", Door32Sys(c.commType, "7", c.emulation));
    h.door.StartUp("SGPT.CFG");
    const Session& s = h.door.session;
    EXPECT_EQ(h.line.openText, c.openText);
    EXPECT_EQ(h.line.handedOver, c.handedOver);
    // Local mode goes with opening nothing, not with an empty port name: the unknown comm type
    // still opens "2400,N,8,1,CS,DS,CD" and so is no local session.
    EXPECT_EQ(s.localMode, *c.openText == '\0');
    EXPECT_EQ(s.output.ansiBrightWhite, c.colour ? "\x1B[1;37;40m" : "");
    EXPECT_EQ(s.callerName, "Jane Caller");
    EXPECT_EQ(s.time.endSeconds - s.time.startSeconds, 29 * 60);
  }
}

// The whole visit of a DOOR32.SYS caller, and of a COM0: caller the host
// serves, is the visit of a COM1: DOOR.SYS caller, byte for byte.
TEST(Door32, HandedOverCallersGetTheVisitOfADoorSysCaller) {
  DoorHarness com1;
  com1.SetUpRemoteCaller();
  com1.line.CallerTypes("\r\r3\rY\r");
  // The baseline has to be a real visit. With ASSERT the test stops here if it is not; otherwise
  // two visits that both failed early could send equal bytes and pass.
  ASSERT_EQ(com1.Run("SGPT.CFG"), 0);
  ASSERT_NE(com1.Sent().find("Night Owl"), std::string::npos);

  DoorHarness telnet;
  WriteConfigFor(telnet, "DOOR32.SYS");
  telnet.dir.WriteFile("DOOR32.SYS", Door32Sys("2", "5", "1"));
  // The same keys as the baseline's, since any other input would change the bytes sent.
  telnet.line.CallerTypes("\r\r3\rY\r");
  EXPECT_EQ(telnet.Run("SGPT.CFG"), 0);
  EXPECT_EQ(telnet.Sent(), com1.Sent());

  DoorHarness com0;
  com0.line.servesCom0 = true;
  WriteConfigFor(com0, "DOOR.SYS");
  com0.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys("COM0:"));
  com0.line.CallerTypes("\r\r3\rY\r");
  EXPECT_EQ(com0.Run("SGPT.CFG"), 0);
  EXPECT_EQ(com0.Sent(), com1.Sent());
  EXPECT_EQ(com0.line.openText, "COM0:2400,N,8,1,CS,DS,CD");
  EXPECT_FALSE(com0.line.IsOpen());
}

TEST(Door32, AServedCom0CallerWhoHangsUpIsCarrierLoss) {
  DoorHarness h;
  h.line.servesCom0 = true;
  WriteConfigFor(h, "DOOR.SYS");
  h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys("COM0:"));
  // StartUp instead of Run leaves the visit open, so that the carrier can drop between start-up
  // and the check.
  h.door.StartUp("SGPT.CFG");
  // With only clear-to-send left in the modem status register, the carrier bit reads as off.
  h.ports.registers[0x3FE] = uart::kCts;
  EXPECT_EQ(ExitStatusOf([&] { h.door.CheckCarrier(); }), ExitStatus::kCarrierLost);
  // The message has 40 characters and starts at offset 20, which centres it on an 80-column row.
  EXPECT_EQ(h.Row(5).substr(20), "Carrier Dropped - Returning to Night Owl");
}

TEST(Door32, AHandleThatCannotBeUsedEndsInTheErrorHandler) {
  DoorHarness h;
  WriteConfigFor(h, "DOOR32.SYS");
  // The file's name makes it a DOOR32.SYS here. By content it would not be one, as "banana" is no
  // whole number, and the handle would never reach the open.
  h.dir.WriteFile("DOOR32.SYS", Door32Sys("2", "banana", "1"));
  h.line.failOpenWith = 57;
  EXPECT_EQ(h.Run("SGPT.CFG"), 1);
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ(h.line.handedOver, (HandedOverLine{HandedOverLine::Kind::kTelnet, "banana"}));
  // The blanks around 57 keep it from matching inside a longer number.
  EXPECT_NE(h.dir.ReadFile("DPERR.LOG").find(" 57 "), std::string::npos);
  EXPECT_FALSE(h.line.IsOpen());
}

// The caller's text and DPERR.LOG stay those of error 64; the SysOp's stderr
// line says which file was read as what and which line named no port.
TEST(Door32, ADropFileThatNamesNoPortSaysWhichLineOfWhichFormat) {
  struct Case {
    const char* bbsType;
    const char* name;
    std::string bytes;
    const char* detail;
  } cases[] = {
      {"2", "NODE1.SYS", DoorHarness::DoorSys("LOCAL"),
       "NODE1.SYS read as DOOR.SYS: line 1 \"LOCAL\" is no port (COM1:, COM2: or COM0:)"},
      {"2", "DOOR32.SYS", Door32Sys("3", "7", "1"),
       "DOOR32.SYS read as DOOR32.SYS: line 1 \"3\" is no comm type (0, 1 or 2)"},
      // No comm type 0 to 2 on line 1: not a DOOR32.SYS by its content.
      {"2", "NODE1.SYS", Door32Sys("3", "7", "1"),
       "NODE1.SYS read as DOOR.SYS: line 1 \"3\" is no port (COM1:, COM2: or COM0:)"},
      {"1", "CALLINFO.BBS", std::string(28, '\n') + "COM3\n",
       "CALLINFO.BBS read as CALLINFO.BBS: line 29 \"COM3\" is no port (COM1, COM2 or "
       "COM0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.WriteConfig({c.bbsType, "Night Owl", "Sam", "Sysop", c.name, "NO",
                   "BULL\\BULL1.SCR", "BULL\\BULL1.BBS"});
    h.dir.WriteFile(c.name, c.bytes);
    h.line.failOpenWith = error_code::kBadFileName;  // as the port's open refuses it
    EXPECT_EQ(h.Run("SGPT.CFG"), 1);
    EXPECT_EQ(h.door.exitReport().errorCode, error_code::kBadFileName);
    EXPECT_EQ(h.door.exitReport().errorDetail, c.detail);
    // The file must stay empty: ErrorText prefers a file to a detail, so a name here would hide
    // the words about the port line.
    EXPECT_EQ(h.door.exitReport().errorFile, "");
    EXPECT_EQ(h.Sent(), "");
  }
}

}  // namespace
}  // namespace sgpt
