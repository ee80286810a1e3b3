// The door's checks: what runs inside its output and its waits whatever the
// screen or the SysOp's action around them is doing. Each place that runs
// checks names its checkpoint; this switch is where their order is read.
//
// Where each runs:
//   Emit            kBeforeLine, then the line, then kAfterLine
//   ShowColoured    kBeforeText, the local half, kAfterLocalText, the
//                   caller's half
//   ReadLine        kPromptPass each pass; kBeforeLocalKey before the
//                   console's key when nothing is typed ahead; kAfterEcho
//   the chat        kChatPass each pass; kBeforeLocalKey when the caller
//                   typed nothing
//   the CTS wait    kCtsWaitPass each pass
// Two waits make checks of their own: the wait for the caller to take what
// was sent (WaitUntilSent: the carrier, the stalled line, the time limit)
// and the wait for the caller's terminal's answers at start-up (the
// carrier).
#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {
namespace {

constexpr double kLocalPageThreshold = 21;

}  // namespace

void Door::RunChecks(Checkpoint point) {
  Session& s = session;
  switch (point) {
    case Checkpoint::kBeforeText:
      // The SysOp's keys: an action runs here, the text held aside.
      return CheckSysopKeysBeforeOutput();
    case Checkpoint::kBeforeLine:
      CheckSysopKeysBeforeOutput();
      return RefreshMinutes();
    case Checkpoint::kAfterLocalText:
      // Before the caller's copy is gathered.
      return CheckCarrierOncePerScreen();
    case Checkpoint::kAfterLine: {
      if (!s.localMode) CheckCarrierOncePerScreen();
      // The pause only when lineCount reaches the page exactly.
      const double threshold = s.localMode ? kLocalPageThreshold : CallerPageThreshold();
      if (s.output.lineCount == threshold) MorePrompt();
      // Both time checks see OutText as just written: a warning or the
      // time-limit message shows it once more.
      CheckTimeLimit();
      return CheckTimeWarning();
    }
    case Checkpoint::kPromptPass:
      CheckSysopKeys();
      if (ElapsedSeconds() > s.input.inputDeadline) EndOnInactivity();
      return;
    case Checkpoint::kChatPass:
      return CheckSysopKeys();
    case Checkpoint::kBeforeLocalKey:
    case Checkpoint::kAfterEcho:
      return CheckCarrier();
    case Checkpoint::kCtsWaitPass:
      // A hang-up, the host's or the line's, must not be kept waiting for a
      // CTS that never comes: a modem switched off drops CTS and carrier
      // alike.
      CheckCarrier();
      return CheckSysopKeysBeforeOutput();
  }
}

void Door::EndOnInactivity() {
  Session& s = session;
  s.output.OutText =
      "No input in " + s.input.inputTimeoutText + " minutes!  Returning to BBS.";
  Emit();
  EndProcess(ExitStatus::kInactivity);
}

double Door::CallerPageThreshold() {
  const std::string& text = session.CallerInfo[door_sys::kScreenLength];
  // Every line asks; the text is read again only when it changed.
  if (text != pageLength_.text) pageLength_ = {text, ParseNumber(text) - 2};
  return pageLength_.threshold;
}

}  // namespace sgpt
