// Start-up, the orderly exits and the clock.
#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <string>

#include "common/text_routines.h"
#include "door/door.h"
#include "door/screens.h"
#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

// Minutes granted beyond this are as good as unlimited; the bound keeps the
// end time arithmetic finite whatever a drop file says.
constexpr double kMostMinutes = 1e9;

// The node a drop file's place 4 names: a number of up to six digits.
std::optional<int> NodeOf(std::string_view text) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  return std::stoi(std::string(text));
}

std::string CommandLineText(std::string_view arguments) {
  const size_t first = arguments.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string()
                                         : UpperCase(arguments.substr(first));
}

}  // namespace

Door::Door(Platform& platform)
    : platform_(platform),
      line_(platform.line, platform.ports, platform.bios, session.line) {}

int Door::Run(std::string_view arguments, std::string_view dropFilePath) {
  exitReport_ = ExitReport{};
  try {
    try {
      StartUp(arguments, dropFilePath);
      ShowIntro(*this);
    } catch (const DoorExit&) {
      throw;
    } catch (const DosError& error) {
      exitReport_.errorFile = error.path();
      exitReport_.errorDetail = error.detail();
      exitReport_.commandLineEmpty = session.commandLine.empty();
      HandleRunTimeError(error.code(), 0);
    } catch (const std::bad_alloc&) {
      HandleRunTimeError(error_code::kOutOfMemory, 0);
    } catch (...) {
      // Whatever else fails (a library, the run-time) ends the same way.
      HandleRunTimeError(error_code::kInternalError, 0);
    }
  } catch (const DoorExit& exit) {
    platform_.view.Paint(platform_.screen);
    exitReport_.status = exit.status;
    // The caller's keys may have changed the charset since start-up.
    if (!exitReport_.callerTerminal.empty())
      exitReport_.callerTerminal = line_.TerminalDecisionText();
    return static_cast<int>(exit.status);
  }
  return static_cast<int>(ExitStatus::kReturnedToBbs);
}

void Door::StartUp(std::string_view arguments, std::string_view dropFilePath) {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  screen.SetWindow(1, TextScreen::kRows);
  screen.ClearWindow();
  screen.SetWindow(1, 23);
  s.commandLine = CommandLineText(arguments);
  if (s.commandLine.empty()) {
    WriteLocalLine("");
    WriteLocalLine("Invalid command line parameters.");
    s.localMode = true;
  }
  screen.SetColour(colour::kLightMagenta, colour::kBlack);
  // From here on every failure reaches HandleRunTimeError through Run().
  if (s.commandLine == "LOCAL") {
    s.localMode = true;
    s.DoorConfig.bbsType = "2";
    s.callerName = "SysOp";
    s.line.baudText = "Local";
    s.CallerInfo[door_sys::kMinutesLeft] = "999";
    s.DoorConfig.bbsName = "Your Computer";
    if (platform_.view.Headless()) RefuseWithoutConsole();
    SetupColour();
  } else {
    s.DoorConfig = ReadDoorConfig(platform_.files, s.commandLine);
    // One SGPT.CFG serves every node when the board names each node's file.
    if (!dropFilePath.empty()) s.DoorConfig.dropFilePath = dropFilePath;
    DropFile dropFile = ReadDropFileAndChannel(platform_.files, s.DoorConfig.dropFilePath,
                                               s.DoorConfig.bbsType);
    s.CallerInfo = dropFile.callerInfo;
    dropFileFormat_ = dropFile.format;
    s.line.door32Channel = dropFile.door32;
    TakeCommTypeZeroSocket();
    s.callerName = s.CallerInfo[door_sys::kCallerName];
    if (s.CallerInfo[door_sys::kComPort] == "COM0:" && !line_.ServesCom0()) {
      s.localMode = true;
      s.line.baudText = "Local";
      s.line.portName = "COM0:";
      if (platform_.view.Headless()) RefuseWithoutConsole();
    } else {
      OpenModemChannel();
    }
  }
  sysopKeysEnabled_ = true;
  chatEnabled_ = !s.localMode;
  s.time.startSeconds = TimeOfDaySeconds();
  s.time.endSeconds = GrantedEndSeconds(s.time.startSeconds);
  timeLimitFixed_ = true;
  lastInputSeconds_ = s.time.startSeconds;
  ServeConsole();
}

void Door::ServeConsole() {
  if (platform_.consoleService == nullptr) return;
  const Session& s = session;
  // A LOCAL session has no drop file; a CALLINFO.BBS names no node.
  const bool hasNode = s.commandLine != "LOCAL" && s.DoorConfig.bbsType != "1";
  platform_.consoleService->Serve(
      hasNode ? NodeOf(s.CallerInfo[door_sys::kNode]) : std::nullopt,
      [this] { return Facts(); });
}

VisitFacts Door::Facts() {
  const Session& s = session;
  const int64_t now = TimeOfDaySeconds();
  VisitFacts facts;
  facts.callerName = s.callerName;
  facts.minutesLeft = (s.time.endSeconds - now) / 60;
  facts.channel = s.localMode ? "console" : line_.ChannelName();
  if (!s.localMode) facts.terminal = line_.TerminalDecisionText();
  facts.idleSeconds = now - lastInputSeconds_;
  return facts;
}

int64_t Door::GrantedEndSeconds(int64_t start) const {
  const double minutes =
      std::clamp(ParseNumber(session.CallerInfo[door_sys::kMinutesLeft]), -kMostMinutes,
                 kMostMinutes);
  return start + std::llround(minutes * 60) - 60;
}

int64_t Door::ReadTimeOfDaySeconds() {
  screenSeconds_ = platform_.clock.TimeOfDaySeconds();
  return *screenSeconds_;
}

int64_t Door::ReadElapsedSeconds() {
  screenElapsed_ =
      std::chrono::floor<std::chrono::seconds>(platform_.clock.Monotonic()).count();
  return *screenElapsed_;
}

void Door::ReadAnew() {
  screenSeconds_.reset();
  screenElapsed_.reset();
  lineLooked_ = false;
}

void Door::ExitToBbs() {
  Session& s = session;
  s.output.lineCount = 1;
  Emit();
  WriteInColour(colour::kBrightWhite, "\xAE ");
  WriteInColour(colour::kLightBlue, "Closing Door and Returning to ");
  WriteInColour(colour::kLightRed, "BBS");
  WriteInColour(colour::kLightBlue, " ....");
  WriteInColour(colour::kBrightWhite, " \xAF");
  EndLine();
  SendGathered();
  line_.CloseRaisingDtr();
  line_.RestoreBiosCom2();
  throw DoorExit{ExitStatus::kReturnedToBbs};
}

void Door::ExitOnTimeLimit() {
  SendGathered();
  line_.CloseKeepingDtrValue();
  line_.RestoreBiosCom2();
  throw DoorExit{ExitStatus::kTimeLimit};
}

// The SysOp at a console session would be typing blind at a screen nobody
// sees until the inactivity limit; better to say so at once.
void Door::RefuseWithoutConsole() {
  exitReport_.noConsole = true;
  throw DoorExit{ExitStatus::kRunTimeError};
}

void Door::EndProcess(ExitStatus status) {
  // An ending that came inside the wait for CTS (the SysOp's F10 there)
  // waits for CTS with its text as every other ending does: the wait it came
  // from never goes on.
  inCtsWait_ = false;
  SendGathered();
  line_.CloseRaisingDtr();
  throw DoorExit{status};
}

}  // namespace sgpt
