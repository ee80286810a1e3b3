// Line input: echo, erase, type-ahead and the inactivity limit.
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {
namespace {

constexpr size_t kLongestLine = 255;
constexpr size_t kKeyboardPlace = 0;
constexpr size_t kHangUpPlace = 2;
// The inactivity limit in minutes.
constexpr int kInactivityMinutes = 5;
constexpr char kEscape = 27;
// What the Backspace key of most of today's terminals sends.
constexpr char kDelete = 127;
// A terminal sends a key's escape sequence in one go: a byte that comes
// later than this after the ESC is a key of its own.
constexpr std::chrono::milliseconds kSequenceGap{250};
// Parameter and intermediate bytes a sequence may have before it is given up
// on, so that a stream of them cannot hold the door.
constexpr int kLongestSequence = 32;

bool IsFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }
// Parameter (0-9 ; < = > ?) and intermediate (blank to /) bytes of a CSI.
bool IsSequenceBody(char byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

// Every check a pass makes (the inactivity limit, the carrier, the SysOp's
// keys) either has a descriptor to wake the wait or changes with the clock's
// seconds, so the wait sleeps until input or the next second at the latest.
void Door::PaintAndWait(bool watchLine, std::chrono::milliseconds longest) {
  SendGathered();
  platform_.view.Paint(platform_.screen);
  const int lineFd =
      !watchLine || session.localMode || !line_.IsOpen() ? -1 : line_.WaitDescriptor();
  const int descriptors[] = {platform_.keyboard.WaitDescriptor(), lineFd,
                             platform_.hangUp.WaitDescriptor()};
  const WaitResult result = platform_.wait.WaitForInput(
      descriptors, std::min(platform_.clock.UntilNextSecond(), longest));
  if (result.HungUp(kKeyboardPlace)) {
    platform_.keyboard.NoteHangUp();
  } else if (result.Readable(kKeyboardPlace)) {
    platform_.keyboard.NoteInputReady();
  }
  if (result.Readable(kHangUpPlace)) platform_.hangUp.NoteInputReady();
}

std::optional<char> Door::CallerByte(bool waitForIt) {
  if (heldCallerByte_) return std::exchange(heldCallerByte_, std::nullopt);
  if (waitForIt && !line_.HasInput()) {
    SendGathered();
    const int descriptors[] = {line_.WaitDescriptor()};
    platform_.wait.WaitForInput(descriptors, kSequenceGap);
  }
  if (!line_.HasInput()) return std::nullopt;
  return ReadCallerByte();
}

void Door::SkipFinalByte() {
  const std::optional<char> final = CallerByte(true);
  if (final && !IsFinalByte(*final)) heldCallerByte_ = final;
}

void Door::SkipEscapeSequence(char introducer) {
  if (introducer == 'O') return SkipFinalByte();  // SS3: F1 to F4, keypad keys
  for (int length = 0; length < kLongestSequence; ++length) {
    const std::optional<char> byte = CallerByte(true);
    if (!byte) return;
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (length == 0 && *byte == '[') return SkipFinalByte();
    if (IsFinalByte(*byte)) return;
    if (!IsSequenceBody(*byte)) {
      heldCallerByte_ = byte;  // no sequence goes on with it: a key of its own
      return;
    }
  }
}

std::optional<std::string> Door::NextCallerKey() {
  for (;;) {
    const std::optional<char> byte = CallerByte(false);
    if (!byte) return std::nullopt;
    if (*byte == kDelete) return "\b";
    if (*byte != kEscape) return std::string(1, *byte);
    const std::optional<char> next = CallerByte(true);
    if (next != '[' && next != 'O') {
      heldCallerByte_ = next;
      return std::string(1, kEscape);
    }
    SkipEscapeSequence(*next);
  }
}

void Door::WaitUntilSent() {
  size_t held = line_.SendHeld();
  const auto stallLimit = [this] { return TimeOfDaySeconds() + kInactivityMinutes * 60; };
  int64_t stalledUntil = held > 0 ? stallLimit() : 0;
  while (held > 0 && !lineAbandoned_ && line_.IsOpen()) {
    CheckCarrier();
    if (TimeOfDaySeconds() > stalledUntil) EndOnStalledLine();
    if (timeLimitFixed_ && TimeOfDaySeconds() > session.time.endSeconds) {
      lineAbandoned_ = true;
      CheckTimeLimit();
    }
    platform_.view.Paint(platform_.screen);
    const int descriptors[] = {platform_.hangUp.WaitDescriptor()};
    const WaitResult result = platform_.wait.WaitForInputOrRoom(
        descriptors, line_.SendDescriptor(), platform_.clock.UntilNextSecond());
    if (result.Readable(0)) platform_.hangUp.NoteInputReady();
    const size_t before = held;
    held = line_.SendHeld();
    if (held < before) stalledUntil = stallLimit();
  }
}

void Door::EndOnStalledLine() {
  lineAbandoned_ = true;
  const std::string message = "No input in " + std::to_string(kInactivityMinutes) +
                              " minutes!  Returning to BBS.";
  WriteLocalLine(message);
  SendToModem(message + session.CR + session.LF);
  EndProcess(ExitStatus::kInactivity);
}

void Door::ReadLine() {
  Session& s = session;
  s.output.noLineEnd = true;
  Emit();
  // The limit counts from the moment the prompt has gone to the caller.
  SendGathered();
  s.input.InputLine.clear();
  s.output.lineCount = 0;
  s.input.inputTimeoutText = std::to_string(kInactivityMinutes);
  s.input.inputDeadline = TimeOfDaySeconds() + kInactivityMinutes * 60;
  for (;;) {
    CheckSysopKeys();
    if (TimeOfDaySeconds() > s.input.inputDeadline) {
      s.output.OutText =
          "No input in " + s.input.inputTimeoutText + " minutes!  Returning to BBS.";
      Emit();
      EndProcess(ExitStatus::kInactivity);
    }
    if (!s.input.typeAhead.empty()) {
      s.input.lastKey = s.input.typeAhead.substr(0, 1);
      s.input.typeAhead.erase(0, 1);
    } else {
      CheckCarrier();
      const std::optional<PcKey> key = NextLocalKey();
      s.input.lastKey = key ? KeyText(*key) : "";
    }
    if (s.input.lastKey.empty() && !s.localMode && line_.IsOpen()) {
      s.input.lastKey = NextCallerKey().value_or("");
    }
    if (s.input.lastKey.empty()) {
      PaintAndWait();
      continue;
    }
    if (s.input.lastKey == s.CR) break;
    if (s.input.lastKey == "\b" || s.input.lastKey == "\a") {
      if (!s.input.InputLine.empty()) {
        s.input.InputLine.pop_back();
        WriteLocal(s.localBackspace);
        if (!s.localMode) SendToModem(s.remoteBackspace);
      }
      continue;
    }
    if (static_cast<unsigned char>(s.input.lastKey[0]) < ' ') continue;
    if (s.input.InputLine.size() >= kLongestLine) continue;
    WriteLocal(s.input.lastKey);
    if (!s.localMode) SendToModem(s.input.lastKey);
    s.input.InputLine += s.input.lastKey;
    s.output.OutText = s.input.lastKey;
    s.output.noLineEnd = true;
    CheckCarrier();
  }
  s.output.noLineEnd = false;
  s.output.OutText.clear();
  Emit();
  const size_t semicolon = s.input.InputLine.find(';');
  if (semicolon != std::string::npos) {
    s.input.typeAhead += s.input.InputLine.substr(semicolon + 1);
    s.input.InputLine.resize(semicolon);
    std::replace(s.input.typeAhead.begin(), s.input.typeAhead.end(), ';', '\r');
    s.input.typeAhead += s.CR;
  }
  s.output.noLineEnd = false;
  s.output.OutText.clear();
  s.output.pendingAnsi.clear();
}

void Door::PressEnter() {
  session.output.lineCount = 0;
  WriteInColour(colour::kBrightWhite, "Press [");
  WriteInColour(colour::kLightGreen, "ENTER");
  WriteInColour(colour::kBrightWhite, "] to continue...");
  session.output.OutText.clear();
  ReadLine();
}

void Door::MorePrompt() {
  Session& s = session;
  if (!s.output.nonStop) {
    EndLine();
    for (;;) {
      WriteInColour(colour::kBrightWhite, "More: (");
      WriteInColour(colour::kLightGreen, "Enter");
      WriteInColour(colour::kBrightWhite, ") or (");
      WriteInColour(colour::kLightGreen, "C");
      WriteInColour(colour::kBrightWhite, ")ontinue, or (");
      WriteInColour(colour::kLightGreen, "N");
      WriteInColour(colour::kBrightWhite, ")onstop? ");
      ReadLine();
      s.input.InputLine =
          s.input.InputLine.empty()
              ? ""
              : UpperCase(s.input.InputLine.substr(s.input.InputLine.size() - 1));
      if (s.input.InputLine == "C" || s.input.InputLine == "N" ||
          s.input.InputLine.empty())
        break;
    }
    if (s.input.InputLine == "N") s.output.nonStop = true;
  }
  s.output.lineCount = 0;
}

}  // namespace sgpt
