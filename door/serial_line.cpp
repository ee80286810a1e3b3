// The caller's line: opening it, CTS and carrier, DTR and the BIOS COM2 word.
#include <algorithm>
#include <chrono>
#include <optional>

#include "common/text_routines.h"
#include "door/door.h"
#include "door/scoped_flag.h"
#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

// CTS is a modem line, which no descriptor reports: the CTS wait looks at it
// again this often.
constexpr std::chrono::milliseconds kCtsRecheck{15};
// The longest the caller's terminal is waited for at start-up: the cursor
// reports and a telnet client's terminal type share it.
constexpr std::chrono::seconds kTerminalAnswerWait{1};

std::string RateText(std::string_view connectRate) {
  const double rate = ParseNumber(connectRate);
  for (double known : {2400.0, 300.0, 1200.0, 9600.0, 19200.0}) {
    if (rate == known) return NumberText(rate);
  }
  return "";
}

std::string LineSettings(std::string_view dataBits) {
  if (dataBits == "7") return ",E,7,1,CS,DS,CD";
  if (dataBits == "8") return ",N,8,1,CS,DS,CD";
  return "";
}

// The connection a DOOR32.SYS hands over: a serial descriptor for comm type
// 1, a telnet socket for 2.
std::optional<HandedOverLine> HandedOverLineOf(
    const std::optional<Door32Channel>& door32) {
  if (!door32) return std::nullopt;
  if (door32->commType == "1")
    return HandedOverLine{HandedOverLine::Kind::kSerial, door32->handle};
  if (door32->commType == "2")
    return HandedOverLine{HandedOverLine::Kind::kTelnet, door32->handle};
  return std::nullopt;
}

}  // namespace

void Door::OpenModemChannel() {
  Session& s = session;
  s.line.portName = s.CallerInfo[door_sys::kComPort];
  line_.SelectPort();
  const std::string rate = RateText(s.CallerInfo[door_sys::kConnectRate]);
  s.DoorConfig.lockedBaud = UpperCase(s.DoorConfig.lockedBaud);
  if (s.DoorConfig.lockedBaud == "NO") s.DoorConfig.lockedBaud = rate;
  const std::string& speed = s.DoorConfig.lockedBaud;
  if (s.CallerInfo[door_sys::kGraphics] == "GR") SetupColour();
  if (s.CallerInfo[door_sys::kGraphics] == "NG") SetupMono();
  const std::string settings = LineSettings(s.CallerInfo[door_sys::kDataBits]);
  s.line.baudText = rate;
  const std::string openText = s.line.portName + speed + settings;
  try {
    line_.Open(openText, HandedOverLineOf(s.line.door32Channel));
    ReadAnew();
  } catch (const DosError& error) {
    if (line_.HasPort()) throw;
    // The SysOp is told which line of which file named no port, and what
    // the file was read as: a DOOR32.SYS under another name once failed so.
    throw DosError::Telling(error.code(), RefusedPortLine());
  }
  AskCallersTerminal();
}

void Door::AskCallersTerminal() {
  const bool colour = session.CallerInfo[door_sys::kGraphics] == "GR";
  if (!line_.AskTerminal(colour)) {
    exitReport_.callerTerminal = line_.TerminalDecisionText();
    return;
  }
  const auto deadline = platform_.clock.Monotonic() + kTerminalAnswerWait;
  constexpr size_t kHangUpAt = 1;
  while (!line_.TerminalAnswered()) {
    CheckCarrier();
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(
        deadline - platform_.clock.Monotonic());
    if (left.count() <= 0) break;
    const int descriptors[] = {line_.WaitDescriptor(), platform_.hangUp.WaitDescriptor()};
    const WaitResult result = platform_.wait.WaitForInput(descriptors, left);
    ReadAnew();
    if (result.Readable(kHangUpAt)) platform_.hangUp.NoteInputReady();
  }
  line_.EndTerminalWait();
  exitReport_.callerTerminal = line_.TerminalDecisionText();
}

std::string Door::RefusedPortLine() const {
  const Session& s = session;
  std::string where = s.DoorConfig.dropFilePath + " read as " +
                      std::string(DropFileFormatName(dropFileFormat_)) + ": line ";
  switch (dropFileFormat_) {
    case DropFileFormat::kDoor32Sys:
      return where + "1 \"" +
             (s.line.door32Channel ? s.line.door32Channel->commType : "") +
             "\" is no comm type (0, 1 or 2)";
    case DropFileFormat::kCallInfo:
      return where + "29 \"" + s.line.portName.substr(0, s.line.portName.size() - 1) +
             "\" is no port (COM1, COM2 or COM0)";
    case DropFileFormat::kDoorSys:
      break;
  }
  return where + "1 \"" + s.line.portName + "\" is no port (COM1:, COM2: or COM0:)";
}

// A board on Unix (WWIV) writes comm type 0 for its telnet caller and hands
// the caller's socket over on line 2: a connected socket there is the
// caller, on the port comm type 2 stands for. A console session has none.
void Door::TakeCommTypeZeroSocket() {
  Session& s = session;
  std::optional<Door32Channel>& door32 = s.line.door32Channel;
  if (!door32 || door32->commType != "0" ||
      !line_.HandleIsConnectedSocket(door32->handle))
    return;
  door32->commType = "2";
  s.CallerInfo[door_sys::kComPort] = "COM1:";
}

// Both line checks need a port that was set up: before that (or for a port
// name the door does not know) there is no register to read.
bool Door::CtsOn() {
  const Session& s = session;
  return s.localMode || s.inErrorHandler || !line_.HasPort() || line_.CtsOn();
}

void Door::WaitForCts() {
  if (inCtsWait_) return;
  const ScopedFlag waiting(inCtsWait_);
  while (!CtsOn()) {
    RunChecks(Checkpoint::kCtsWaitPass);
    // The caller's line stays out of this wait: bytes waiting unread there
    // keep it readable, and none is read before CTS comes on.
    PaintAndWait(/*watchLine=*/false, kCtsRecheck);
  }
}

char Door::ReadCallerByte() {
  lastInputSeconds_ = TimeOfDaySeconds();
  return line_.ReadByte();
}

// With a caller on the line a SysOp's terminal that goes away only leaves
// the door without a local view: the caller is served on.
bool Door::HostHungUp() {
  return platform_.hangUp.Raised() || (session.localMode && platform_.keyboard.HungUp());
}

bool Door::CarrierLost() {
  return !session.localMode && line_.HasPort() && !line_.CarrierOn();
}

void Door::CheckCarrier() {
  if (HostHungUp() || CarrierLost()) DropCarrier();
}

void Door::DropCarrier() {
  const Session& s = session;
  // Nothing more waits for the line: what was gathered goes as far as the
  // line takes it at once.
  lineAbandoned_ = true;
  TextScreen& screen = platform_.screen;
  screen.SetWindow(1, TextScreen::kRows);
  screen.ClearWindow();
  for (int i = 0; i < 4; ++i) screen.NewLine();
  screen.SetColour(colour::kLightRed, colour::kBlack);
  const int length = static_cast<int>(s.DoorConfig.bbsName.size());
  screen.MoveTo(screen.row(), std::max(1, (51 - length) / 2));
  WriteLocalLine("Carrier Dropped - Returning to " + s.DoorConfig.bbsName);
  EndProcess(ExitStatus::kCarrierLost);
}

}  // namespace sgpt
