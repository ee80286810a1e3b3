/*
 * Puts into words how a visit ended, as one line that starts with the program's name. EndingLine
 * takes its text from VisitLine, which turns to ErrorText for run-time errors, and then adds the
 * notice about a dropped console. An empty string from VisitLine means there is nothing to report,
 * so EndingLine tests for it before joining anything on.
 */
#include "door/ending.h"

#include "platform/pc/dos_error_text.h"

namespace sgpt {
namespace {

std::string ErrorText(const DoorEnding& ending) {
  std::string text = DosErrorText(ending.errorCode);
  // The file's name takes precedence: the hint about the command line appears only when no file is
  // recorded.
  if (!ending.errorFile.empty()) {
    text += ": " + ending.errorFile;
  } else if (ending.commandLineEmpty) {
    text += ": no configuration file named (sgpt SGPT.CFG, or sgpt LOCAL)";
  }
  text +=
      ending.errorLogged ? " (logged in DPERR.LOG)" : " (DPERR.LOG could not be written)";
  return text;
}

// The line without a word on the console's drop.
std::string VisitLine(std::string_view program, const DoorEnding& ending,
                      std::string_view consoleProblem) {
  std::string what;
  // Tested before the status, which then plays no part: kRunTimeError with noConsole set gives no
  // error text and no word about the log.
  if (ending.noConsole) {
    what = "a console session needs a terminal to draw on, and ";
    what += consoleProblem.empty() ? "there is none" : consoleProblem;
  } else {
    switch (ending.status) {
      case ExitStatus::kReturnedToBbs:
        return "";
      case ExitStatus::kRunTimeError:
        what = ErrorText(ending);
        break;
      case ExitStatus::kCarrierLost:
        what = "carrier lost";
        break;
      case ExitStatus::kTimeLimit:
        what = "time limit: the caller's time ran out";
        break;
      case ExitStatus::kInactivity:
        what = "inactivity: no input for 5 minutes";
        break;
      case ExitStatus::kSentBackBySysop:
        what = "sent back by the SysOp";
        break;
    }
  }
  return std::string(program) + ": " + what;
}

}  // namespace

std::string EndingLine(std::string_view program, const DoorEnding& ending,
                       std::string_view consoleProblem, bool consoleDropped) {
  std::string line = VisitLine(program, ending, consoleProblem);
  if (!consoleDropped) return line;
  constexpr std::string_view kDropped =
      "the console stopped taking output and was dropped";
  // With no visit line there is nothing to put "; " after, so the notice needs the program's name
  // itself.
  if (line.empty()) return std::string(program) + ": " + std::string(kDropped);
  return line + "; " + std::string(kDropped);
}

}  // namespace sgpt
