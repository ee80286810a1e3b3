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
// The places of the input wait's descriptors, and of its answers.
constexpr size_t kKeyboardPlace = 0;
// These places index both the descriptors and the wait's answers, so a new descriptor needs its
// own place and a larger kWaitPlaces.
constexpr size_t kLinePlace = 1;
constexpr size_t kHangUpPlace = 2;
constexpr size_t kWaitPlaces = 3;
// The inactivity limit in minutes.
constexpr int kInactivityMinutes = 5;

}  // namespace

// Every check a pass makes (the inactivity limit, the carrier, the SysOp's
// keys) either has a descriptor to wake the wait or changes with the clock's
// seconds, so the wait sleeps until input or the next second at the latest.
void Door::PaintAndWait(bool watchLine, std::chrono::milliseconds longest) {
  // Output still gathered has to leave before the sleep, or the caller would be waiting for a
  // prompt not yet sent.
  SendGathered();
  platform_.view.Paint(platform_.screen);
  // A line that is not watched still fills its place, with -1, so the other answers keep their
  // indices.
  const int lineFd =
      !watchLine || session.localMode || !line_.IsOpen() ? -1 : line_.WaitDescriptor();
  int descriptors[kWaitPlaces];
  descriptors[kKeyboardPlace] = platform_.keyboard.WaitDescriptor();
  // The line's bytes, or its hang-up, are found by the reads and the carrier
  // check after the wait; a wait that saw no hang-up spares that check's look.
  descriptors[kLinePlace] = lineFd;
  descriptors[kHangUpPlace] = platform_.hangUp.WaitDescriptor();
  const WaitResult result = platform_.wait.WaitForInput(
      descriptors, std::min(platform_.clock.UntilNextSecond(), longest));
  ReadAnew();
  // A hang-up is tested first, so a keyboard that is both hung up and readable counts as hung up.
  if (result.HungUp(kKeyboardPlace)) {
    platform_.keyboard.NoteHangUp();
  } else if (result.Readable(kKeyboardPlace)) {
    platform_.keyboard.NoteInputReady();
  }
  if (result.Readable(kHangUpPlace)) {
    platform_.hangUp.NoteInputReady();
  } else if (result.Answered()) {
    platform_.hangUp.NoteQuiet();  // its look after the wait would find nothing
  }
  if (lineFd >= 0 && result.Answered() && !result.HungUp(kLinePlace) &&
      !result.ShutDown(kLinePlace))
    line_.NoteNoHangUp();
}

// With `longest` at zero this takes only a byte that is already there. Otherwise it waits at most
// once, and an empty result means that no byte came in that wait.
std::optional<char> Door::NextByte(std::chrono::milliseconds longest) {
  if (longest.count() > 0 && !line_.HasInput()) {
    SendGathered();
    const int descriptors[] = {line_.WaitDescriptor()};
    platform_.wait.WaitForInput(descriptors, longest);
    ReadAnew();
  }
  if (!line_.HasInput()) return std::nullopt;
  return ReadCallerByte();
}

void Door::WaitUntilSent() {
  size_t held = line_.SendHeld();
  // The limit restarts whenever the held amount shrinks, so a slow line that still moves is never
  // cut off. A stall that begins at second 100 may last through second 400 and ends the visit at
  // 401.
  const auto stallLimit = [this] { return ElapsedSeconds() + kInactivityMinutes * 60; };
  int64_t stalledUntil = held > 0 ? stallLimit() : 0;
  while (held > 0 && !lineAbandoned_ && line_.IsOpen()) {
    CheckCarrier();
    if (ElapsedSeconds() > stalledUntil) EndOnStalledLine();
    if (timeLimitFixed_ && TimeOfDaySeconds() > session.time.endSeconds) {
      // Set before the time limit is acted on, because the loop tests it: a call to this method
      // while the visit is ending then does not wait on the same line again.
      lineAbandoned_ = true;
      CheckTimeLimit();
    }
    platform_.view.Paint(platform_.screen);
    const int descriptors[] = {platform_.hangUp.WaitDescriptor()};
    const WaitResult result = platform_.wait.WaitForInputOrRoom(
        descriptors, line_.SendDescriptor(), platform_.clock.UntilNextSecond());
    ReadAnew();
    if (result.Readable(0)) platform_.hangUp.NoteInputReady();
    const size_t before = held;
    held = line_.SendHeld();
    if (held < before) stalledUntil = stallLimit();
  }
}

void Door::EndOnStalledLine() {
  // Marks the line first, so that sending the message below cannot start another wait for a line
  // that takes nothing.
  lineAbandoned_ = true;
  const std::string message = "No input in " + std::to_string(kInactivityMinutes) +
                              " minutes!  Returning to BBS.";
  WriteLocalLine(message);
  SendToModem(message + session.CR + session.LF);
  EndProcess(ExitStatus::kInactivity);
}

// Gathers one answer key by key until Enter. Each pass looks first at the type-ahead, then at the
// console keyboard, then at the caller, and sleeps only when all three have nothing. The answer is
// left in InputLine, and whatever follows its first semicolon is kept for the next prompts.
void Door::ReadLine() {
  Session& s = session;
  s.output.noLineEnd = true;
  Emit();
  // The limit counts from the moment the prompt has gone to the caller.
  SendGathered();
  s.input.InputLine.clear();
  s.output.lineCount = 0;
  s.input.inputTimeoutText = std::to_string(kInactivityMinutes);
  s.input.inputDeadline = ElapsedSeconds() + kInactivityMinutes * 60;
  for (;;) {
    RunChecks(Checkpoint::kPromptPass);
    if (!s.input.typeAhead.empty()) {
      s.input.lastKey = s.input.typeAhead.substr(0, 1);
      s.input.typeAhead.erase(0, 1);
    } else {
      RunChecks(Checkpoint::kBeforeLocalKey);
      const std::optional<PcKey> key = NextLocalKey();
      s.input.lastKey = key ? KeyText(*key) : "";
    }
    if (s.input.lastKey.empty() && !s.localMode && line_.IsOpen()) {
      s.input.lastKey = callerKeys_.NextKey().value_or("");
    }
    if (s.input.lastKey.empty()) {
      PaintAndWait();
      continue;
    }
    if (s.input.lastKey == s.CR) break;
    // Tested before the control characters are dropped, since both codes lie below a space. On an
    // empty line nothing is erased or echoed, so the prompt stays whole.
    if (s.input.lastKey == "\b" || s.input.lastKey == "\a") {
      if (!s.input.InputLine.empty()) {
        s.input.InputLine.pop_back();
        WriteLocal(s.localBackspace);
        if (!s.localMode) SendToModem(s.remoteBackspace);
      }
      continue;
    }
    // Without the cast, characters above 127 would be negative where char is signed, and would be
    // dropped here. The LF of a CR LF pair also ends here.
    if (static_cast<unsigned char>(s.input.lastKey[0]) < ' ') continue;
    // Comes after the tests for Enter and erase, so a full line can still be ended or shortened.
    // Further characters are neither stored nor echoed.
    if (s.input.InputLine.size() >= kLongestLine) continue;
    WriteLocal(s.input.lastKey);
    if (!s.localMode) SendToModem(s.input.lastKey);
    s.input.InputLine += s.input.lastKey;
    s.output.OutText = s.input.lastKey;
    s.output.noLineEnd = true;
    RunChecks(Checkpoint::kAfterEcho);
  }
  s.output.noLineEnd = false;
  s.output.OutText.clear();
  Emit();
  // "one;two;;three" leaves "one" as the answer and "two\r\rthree\r" as type-ahead: each semicolon
  // becomes an Enter, the doubled one gives an empty answer, and the added CR ends the last.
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
  // ReadLine starts by writing OutText, so it must be empty here or text would follow the prompt.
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
      // Only the last character counts, in upper case: "xn" is taken as N, while "no" becomes O
      // and asks again. An empty answer means go on.
      s.input.InputLine =
          s.input.InputLine.empty()
              ? ""
              : UpperCase(s.input.InputLine.substr(s.input.InputLine.size() - 1));
      if (s.input.InputLine == "C" || s.input.InputLine == "N" ||
          s.input.InputLine.empty())
        break;
    }
    // Once set, later calls skip the question and only reset the line count, until nonStop is
    // cleared, as ShowInstructions does before each call.
    if (s.input.InputLine == "N") s.output.nonStop = true;
  }
  s.output.lineCount = 0;
}

}  // namespace sgpt
