// The caller's line: CTS, carrier, host hang-ups, DTR and the BIOS COM2 word
// on every way out, and failures to open the port.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

constexpr uint8_t kCtsAndCarrier = uart::kCts | uart::kCarrierDetect;

void SetUpCom2Caller(DoorHarness& h) {
  h.WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
  h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys("COM2:"));
}

// A caller on COM1 whose visit has started, nothing sent yet, CTS off.
void StartWithCtsOff(DoorHarness& h) {
  h.SetUpRemoteCaller();
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  h.ports.registers[0x3FE] = uart::kCarrierDetect;
}

std::string CarrierMessageRow() {
  return std::string(20, ' ') + "Carrier Dropped - Returning to Night Owl";
}

TEST(SerialLine, SpeedOfALockedOrUnlockedPort) {
  struct Case {
    const char* rate;
    const char* lockedBaud;
    const char* openText;
    const char* baudText;
  };
  for (const Case& c : {Case{"14400", "NO", "COM1:,N,8,1,CS,DS,CD", ""},
                        Case{"14400", "57600", "COM1:57600,N,8,1,CS,DS,CD", ""},
                        Case{"300", "no", "COM1:300,N,8,1,CS,DS,CD", "300"},
                        Case{"19200", "No", "COM1:19200,N,8,1,CS,DS,CD", "19200"}}) {
    SCOPED_TRACE(std::string(c.rate) + " locked " + c.lockedBaud);
    DoorHarness h;
    h.WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", c.lockedBaud, "", ""});
    std::string doorSys = DoorHarness::DoorSys("COM1:");
    doorSys.replace(doorSys.find("\r\n2400\r\n") + 2, 4, c.rate);
    h.dir.WriteFile("DOOR.SYS", doorSys);
    h.door.StartUp("SGPT.CFG");
    EXPECT_EQ(h.line.openText, c.openText);
    EXPECT_EQ(h.door.session.line.baudText, c.baudText);
  }
}

// Output is gathered and goes when the door is about to wait; CTS is looked
// at then, and what was gathered waits for it whole.
TEST(SerialLine, NothingIsSentWhileCtsIsOff) {
  DoorHarness h;
  StartWithCtsOff(h);
  int waitsWithCtsOff = 0;
  h.wait.onWait = [&] {
    EXPECT_EQ(h.line.sent, "");
    if (++waitsWithCtsOff == 3) h.ports.registers[0x3FE] = kCtsAndCarrier;
  };
  h.door.WriteInColour(colour::kBrightWhite, "held");
  h.door.session.output.OutText = " whole";
  h.door.Emit();
  EXPECT_EQ(h.line.writes, 0);
  h.door.SendGathered();
  EXPECT_EQ(waitsWithCtsOff, 3);
  EXPECT_EQ(h.line.sent, CallerStream().BrightWhite() + "held whole\r\n");
  EXPECT_EQ(h.line.writes, 1);
}

// Every ending's text waits for CTS as the rest of the output does, and goes
// with what was gathered before it once CTS is back: the time limit reached
// in an output, and the SysOp's F10 pressed during the wait for CTS itself.
TEST(SerialLine, EveryEndingWaitsForCtsWithItsText) {
  const CallerStream c;
  struct Case {
    const char* name;
    bool f10;
    ExitStatus status;
    std::string sent;
  };
  const Case cases[] = {
      {"time limit", false, ExitStatus::kTimeLimit,
       "held\r\n" + c.LightRed() + "held" + "TIME LIMIT EXCEEDED!\r\n"},
      // The F10 lines as at a prompt, after the gathered line.
      {"F10 during the wait for CTS", true, ExitStatus::kSentBackBySysop,
       "held\r\n\r\n\r\n" + c.LightRed() + "Sysop has requested that you return to " +
           c.Yellow() + "Night Owl\r\n\r\n\r\n" + c.BrightWhite() +
           "\xAE Closing Door and Returning you to your BBS -- Please Wait \xAF\r\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DoorHarness h;
    StartWithCtsOff(h);
    int waitsWithCtsOff = 0;
    h.wait.onWait = [&] {
      EXPECT_EQ(h.line.sent, "");
      ++waitsWithCtsOff;
      if (waitsWithCtsOff == 1 && test.f10) h.keyboard.Push(PcKey{0, scan_code::kF10, 0});
      if (waitsWithCtsOff == 3) h.ports.registers[0x3FE] = kCtsAndCarrier;
    };
    if (!test.f10) h.clock.Set(h.door.session.time.endSeconds + 1);
    h.door.session.output.OutText = "held";
    EXPECT_EQ(ExitStatusOf([&] {
                h.door.Emit();
                h.door.SendGathered();
              }),
              test.status);
    EXPECT_EQ(waitsWithCtsOff, 3);
    EXPECT_EQ(h.line.sent, test.sent);
    EXPECT_EQ(h.line.writes, 1);
  }
}

// poll() cannot watch CTS, and a caller's line with bytes waiting unread is
// readable on every pass: a CTS wait that watched it would never sleep.
TEST(SerialLine, WaitForCtsSleepsWhileTheCallersBytesWaitUnread) {
  using std::chrono_literals::operator""ms;
  constexpr int kLineFd = 50;
  constexpr int kHangUpFd = 51;
  DoorHarness h;
  StartWithCtsOff(h);
  h.line.waitDescriptor = kLineFd;
  h.hangUp.descriptor = kHangUpFd;
  h.line.CallerTypes("typed ahead");
  std::chrono::milliseconds slept{0};
  h.wait.onWait = [&] {
    const std::vector<int>& fds = h.wait.descriptors;
    // As poll(): a readable descriptor ends the wait at once; else it sleeps.
    if (std::find(fds.begin(), fds.end(), kLineFd) == fds.end())
      slept += h.wait.timeouts.back();
    if (h.wait.waits > 1000) throw std::runtime_error("the CTS wait spins");
    EXPECT_NE(std::find(fds.begin(), fds.end(), kHangUpFd), fds.end());
    if (slept >= 300ms) h.ports.registers[0x3FE] = kCtsAndCarrier;
  };
  h.door.WriteInColour(colour::kBrightWhite, "held");
  EXPECT_EQ(h.Sent(), CallerStream().BrightWhite() + "held");
  // CTS is looked at again soon after it may have come on.
  for (std::chrono::milliseconds timeout : h.wait.timeouts) {
    EXPECT_GT(timeout, 0ms);
    EXPECT_LE(timeout, 50ms);
  }
}

TEST(SerialLine, CarrierLostWhileTheCallerTypes) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  h.line.CallerTypes("ab");
  h.wait.onWait = [&] { h.ports.registers[0x3FE] = uart::kCts; };
  h.door.session.output.OutText = "Name? ";
  EXPECT_EQ(ExitStatusOf([&] { h.door.ReadLine(); }), ExitStatus::kCarrierLost);
  EXPECT_EQ(h.Sent(), "Name? ab");
  EXPECT_EQ(h.TextAreaLines(), std::vector<std::string>{CarrierMessageRow()});
  EXPECT_EQ(h.Row(5), CarrierMessageRow());
  EXPECT_EQ(h.ports.writes, "3FC=01;");
  EXPECT_FALSE(h.line.IsOpen());
}

TEST(SerialLine, CarrierMessageColumnCentresTheWholeText) {
  struct Case {
    std::string bbsName;
    int column;
  };
  for (const Case& c :
       {Case{"Night Owl", 21}, Case{"", 25}, Case{std::string(49, 'x'), 1},
        Case{std::string(60, 'x'), 1}, Case{"ab", 24}}) {
    DoorHarness h;
    h.WriteConfig({"2", c.bbsName, "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
    h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys("COM1:"));
    h.door.StartUp("SGPT.CFG");
    h.ports.registers[0x3FE] = uart::kCts;
    EXPECT_EQ(ExitStatusOf([&] { h.door.CheckCarrier(); }), ExitStatus::kCarrierLost);
    const std::string row = h.Row(5);
    EXPECT_EQ(row.find("Carrier"), static_cast<size_t>(c.column - 1)) << c.bbsName;
    EXPECT_EQ(h.screen.At(5, c.column).foreground, 12);
  }
}

// Each exit with the port steps it takes. A driver drops DTR and RTS as the
// port closes (0Bh becomes 08h), so the kept-value variant (the register as it
// stood before the close, DTR set) and the after-close variant (read after the
// close, DTR set) write different values.
TEST(SerialLine, EveryExitRaisesDtrItsWayAndOnlyOrderlyExitsRestoreTheBiosWord) {
  struct Case {
    const char* name;
    std::function<void(DoorHarness&)> end;
    ExitStatus status;
    const char* writes;
    uint8_t low, high;
  };
  const Case cases[] = {
      {"return to BBS", [](DoorHarness& h) { h.door.ExitToBbs(); },
       ExitStatus::kReturnedToBbs, "2FC=09;", 0x00, 0x00},
      {"time limit", [](DoorHarness& h) { h.door.ExitOnTimeLimit(); },
       ExitStatus::kTimeLimit, "2FC=0B;", 0x00, 0x00},
      {"carrier lost",
       [](DoorHarness& h) {
         h.ports.registers[0x2FE] = uart::kCts;
         h.door.CheckCarrier();
       },
       ExitStatus::kCarrierLost, "2FC=09;", 0xF8, 0x02},
      {"host hung up",
       [](DoorHarness& h) {
         h.hangUp.raised = true;
         h.door.CheckCarrier();
       },
       ExitStatus::kCarrierLost, "2FC=09;", 0xF8, 0x02},
      {"inactivity",
       [](DoorHarness& h) {
         h.door.session.output.OutText = "? ";
         h.door.ReadLine();
       },
       ExitStatus::kInactivity, "2FC=09;", 0xF8, 0x02},
      {"run-time error", [](DoorHarness& h) { h.door.HandleRunTimeError(53, 0); },
       ExitStatus::kRunTimeError, "2FC=0B;", 0xF8, 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    SetUpCom2Caller(h);
    h.bios.Write(0x02, 0x00);
    h.bios.Write(0x03, 0x00);
    h.ports.registers[0x2FC] = 0x0B;
    h.line.onClose = [&] { h.ports.registers[0x2FC] = 0x08; };
    h.door.StartUp("SGPT.CFG");
    EXPECT_EQ(h.bios.Read(0x02), 0xF8);
    EXPECT_EQ(h.bios.Read(0x03), 0x02);
    EXPECT_EQ(ExitStatusOf([&] { c.end(h); }), c.status);
    EXPECT_FALSE(h.line.IsOpen());
    EXPECT_EQ(h.ports.writes, c.writes);
    EXPECT_EQ(h.bios.Read(0x02), c.low);
    EXPECT_EQ(h.bios.Read(0x03), c.high);
  }
}

TEST(SerialLine, Com2BiosWordAlreadyInPlaceIsNeverWritten) {
  DoorHarness h;
  SetUpCom2Caller(h);
  h.bios.Write(0x02, 0xF8);
  h.bios.Write(0x03, 0x00);
  h.door.StartUp("SGPT.CFG");
  EXPECT_EQ(h.door.session.line.savedBiosCom2Low, 0xF8);
  h.bios.Write(0x02, 0x55);  // not the door's to put back
  EXPECT_EQ(ExitStatusOf([&] { h.door.ExitToBbs(); }), ExitStatus::kReturnedToBbs);
  EXPECT_EQ(h.bios.Read(0x02), 0x55);
  EXPECT_EQ(h.bios.Read(0x03), 0x00);
}

TEST(SerialLine, PortThatCannotBeOpenedEndsInTheErrorHandler) {
  struct Case {
    const char* port;
    int code;
    const char* message;
    const char* writes;
  };
  for (const Case& c : {Case{"COM1:", 57, "Comm Port I/O Error", "3FC=01;"},
                        Case{"COM2:", 64, "Bad file name specified", "2FC=01;"},
                        Case{"COM3:", 64, "Bad file name specified", ""}}) {
    SCOPED_TRACE(c.port);
    DoorHarness h;
    h.WriteConfig({"2", "Night Owl", "Sam", "Sysop", "DOOR.SYS", "NO", "", ""});
    h.dir.WriteFile("DOOR.SYS", DoorHarness::DoorSys(c.port));
    h.line.failOpenWith = c.code;
    EXPECT_EQ(h.Run("SGPT.CFG"), 1);
    EXPECT_EQ(h.dir.ReadFile("DPERR.LOG").substr(0, 18),
              "Signpost ERROR " + std::to_string(c.code) + " ");
    EXPECT_EQ(h.TextAreaLines().at(0), c.message);
    EXPECT_EQ(h.ports.writes, c.writes);
    EXPECT_EQ(h.Sent(), "");
  }
}

TEST(SerialLine, HostHangUpEndsAConsoleSessionAsALostCarrier) {
  DoorHarness h;
  h.SetUpConsoleCaller("", "");
  h.keyboard.PushText("\r\r");
  h.hangUp.descriptor = 42;
  h.wait.onWait = [&] {
    // The hang-up must wake the wait, not wait for the next second.
    EXPECT_NE(std::find(h.wait.descriptors.begin(), h.wait.descriptors.end(), 42),
              h.wait.descriptors.end());
    h.clock.Advance(1);
    if (h.wait.waits > 1000) throw std::runtime_error("the hang-up went unseen");
    h.hangUp.raised = h.screen.RowText(15).find("selection") != std::string_view::npos;
  };
  EXPECT_EQ(h.Run("SGPT.CFG"), 2);
  EXPECT_EQ(h.TextAreaLines(), std::vector<std::string>{CarrierMessageRow()});
  EXPECT_EQ(h.ports.reads, 0);
  EXPECT_EQ(h.ports.writes, "");
}

TEST(SerialLine, HostHangUpEndsAWaitForCts) {
  DoorHarness h;
  StartWithCtsOff(h);
  h.wait.onWait = [&] {
    if (h.wait.waits > 10) throw std::runtime_error("still waiting for CTS");
    h.hangUp.raised = true;
  };
  h.door.session.output.OutText = "never sent";
  EXPECT_EQ(ExitStatusOf([&] {
              h.door.Emit();
              h.door.SendGathered();
            }),
            ExitStatus::kCarrierLost);
  EXPECT_EQ(h.line.sent, "");
  EXPECT_EQ(h.Row(5), CarrierMessageRow());
}

// The wait for the answers of a caller's terminal (a second at most) ends at
// the host's hang-up, not at the second's end.
TEST(SerialLine, HostHangUpEndsTheWaitForTheCallersTerminal) {
  DoorHarness h(CallerTerminalSettings{});
  h.SetUpRemoteCaller();
  h.hangUp.descriptor = 42;
  h.wait.onWait = [&] {
    if (h.wait.waits > 20) throw std::runtime_error("still waiting for the terminal");
    h.clock.Advance(std::chrono::milliseconds(100));
    h.hangUp.raised = true;
  };
  const auto start = h.clock.Monotonic();
  EXPECT_EQ(h.Run("SGPT.CFG"), static_cast<int>(ExitStatus::kCarrierLost));
  EXPECT_EQ(h.wait.waits, 1);
  EXPECT_EQ(h.wait.descriptors.back(), 42);
  EXPECT_EQ(h.clock.Monotonic() - start, std::chrono::milliseconds(100));
}

// A UTF-8 caller's characters are read as they come: a line typed at once is
// read without a wait between the bytes of a character, which would cost
// the caller a second a character on a real line.
TEST(SerialLine, AUtf8CallersLineTypedAtOnceIsReadWithoutAWait) {
  DoorHarness h(CallerTerminalSettings{"vt100", CallerTerminal::Charset::kUtf8});
  h.SetUpRemoteCaller();
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  h.line.CallerTypes("Caf\xC3\xA9 \xC3\xA9t\xC3\xA9\r");
  const int waits = h.wait.waits;
  h.Ask("Name? ");
  EXPECT_EQ(h.door.session.input.InputLine, "Caf\x82 \x82t\x82");
  EXPECT_EQ(h.wait.waits, waits);
}

// The rest of a caller's escape sequence that comes 30 ms after its start is
// waited for: the wait is given the time, and an arrow key typed at a prompt
// is passed over whole. The fake wait lets the time pass it is asked for.
TEST(SerialLine, TheRestOfASplitEscapeSequenceIsWaitedFor) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  std::chrono::milliseconds sinceStart{-1};
  std::string rest = "Ax\r";
  h.wait.onWait = [&] {
    if (h.wait.waits > 50) throw std::runtime_error("still waiting");
    const std::chrono::milliseconds waited = h.wait.timeouts.back();
    h.clock.Advance(waited);
    if (sinceStart.count() < 0) {
      h.line.CallerTypes("\x1B[");
      sinceStart = std::chrono::milliseconds(0);
      return;
    }
    if (rest.empty()) return;
    sinceStart += waited;
    if (sinceStart >= std::chrono::milliseconds(30))
      h.line.CallerTypes(std::exchange(rest, ""));
  };
  h.Ask("Name? ");
  EXPECT_EQ(h.door.session.input.InputLine, "x");
}

// A modem switched off or a cable pulled takes CTS and carrier detect down
// together; the door must not wait for a CTS that never comes.
TEST(SerialLine, CarrierLostDuringAWaitForCtsEndsTheVisit) {
  DoorHarness h;
  StartWithCtsOff(h);
  h.wait.onWait = [&] {
    if (h.wait.waits > 10) throw std::runtime_error("still waiting for CTS");
    h.ports.registers[0x3FE] = 0;
  };
  h.door.session.output.OutText = "never sent";
  EXPECT_EQ(ExitStatusOf([&] {
              h.door.Emit();
              h.door.SendGathered();
            }),
            ExitStatus::kCarrierLost);
  EXPECT_EQ(h.line.sent, "");
  EXPECT_EQ(h.Row(5), CarrierMessageRow());
  EXPECT_EQ(h.ports.writes, "3FC=01;");
}

TEST(SerialLine, ErrorHandlerDoesNotWaitForCts) {
  DoorHarness h;
  StartWithCtsOff(h);
  h.door.session.inErrorHandler = true;
  h.door.WriteInColour(colour::kBrightWhite, "x");
  EXPECT_EQ(h.wait.waits, 0);
  EXPECT_EQ(h.Sent(), CallerStream().BrightWhite() + "x");
}

}  // namespace
}  // namespace sgpt

namespace sgpt {
namespace {

// The caller's terminal is awaited at start-up a second at most, counted on
// the clock, and no longer than its answers and a telnet client's terminal
// type take to come. Each wait lets 100 ms pass.
TEST(CallerTerminalWait, ASecondAtMostAndNotOnceEveryAnswerIsIn) {
  using std::chrono::milliseconds;
  const std::string reports = "\x1B[1;1R\x1B[1;2R\x1B[2;2R";
  struct Case {
    const char* name;
    bool telnetNameLate;  // the client's terminal type comes at the third wait
    int answerAt;         // the wait at which the reports come; 0: never
    std::vector<milliseconds> waits;
  };
  const Case cases[] = {
      {"answered at once", false, 1, {milliseconds(1000)}},
      {"answered late",
       false,
       4,
       {milliseconds(1000), milliseconds(900), milliseconds(800), milliseconds(700)}},
      {"never answered",
       false,
       0,
       {milliseconds(1000), milliseconds(900), milliseconds(800), milliseconds(700),
        milliseconds(600), milliseconds(500), milliseconds(400), milliseconds(300),
        milliseconds(200), milliseconds(100)}},
      {"answered before the terminal type",
       true,
       1,
       {milliseconds(1000), milliseconds(900), milliseconds(800)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(CallerTerminalSettings{});
    h.SetUpRemoteCaller();
    if (c.telnetNameLate)
      h.line.terminalHint = {CallerTerminalHint::Source::kTelnet, "", false};
    std::vector<milliseconds> waits;
    bool typed = false;
    h.wait.onWait = [&] {
      if (h.line.sent == kTerminalProbe) {
        waits.push_back(h.wait.timeouts.back());
        if (static_cast<int>(waits.size()) == c.answerAt) h.line.CallerTypes(reports);
        if (c.telnetNameLate && waits.size() == 3)
          h.line.terminalHint = {CallerTerminalHint::Source::kTelnet, "xterm", true};
      } else if (!std::exchange(typed, true)) {
        h.line.CallerTypes("\r\r3\rY\r");
      }
      h.clock.Advance(milliseconds(100));
    };
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(h.callerLine.TerminalDecisionText(),
              c.answerAt ? "VT, UTF-8, measured" : "ANSI-BBS, code page 437, by default");
  }
}

}  // namespace
}  // namespace sgpt
