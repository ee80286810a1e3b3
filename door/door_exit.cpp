/*
 * Words the single stderr line that tells how a visit exited. ExitReportLine takes the visit's own
 * line from VisitLine, which leaves run-time errors to ErrorText, and then adds the note on a
 * dropped console. An empty result from VisitLine means there is nothing to tell, so the note then
 * stands alone behind the program's name.
 */
#include "door/door_exit.h"

#include "platform/pc/dos_error_text.h"

namespace sgpt {
namespace {

// At most one explanation follows the error text: a file wins over a detail, and a detail over the
// empty command line.
std::string ErrorText(const ExitReport& report) {
  std::string text = DosErrorText(report.errorCode);
  if (!report.errorFile.empty()) {
    text += ": " + report.errorFile;
  } else if (!report.errorDetail.empty()) {
    text += ": " + report.errorDetail;
  } else if (report.commandLineEmpty) {
    text += ": no configuration file named (sgpt SGPT.CFG, or sgpt LOCAL)";
  }
  text +=
      report.errorLogged ? " (logged in DPERR.LOG)" : " (DPERR.LOG could not be written)";
  return text;
}

// The line without a word on the console's drop.
std::string VisitLine(std::string_view program, const ExitReport& report,
                      std::string_view consoleProblem) {
  std::string what;
  // Comes before the status, because a refused console session also carries kRunTimeError and
  // would be worded as an ordinary error.
  if (report.noConsole) {
    what = "a console session needs a terminal to draw on, and ";
    what += consoleProblem.empty() ? "there is none" : consoleProblem;
  } else {
    switch (report.status) {
      case ExitStatus::kReturnedToBbs:
        return "";
      case ExitStatus::kRunTimeError:
        what = ErrorText(report);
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

std::string ExitReportLine(std::string_view program, const ExitReport& report,
                           std::string_view consoleProblem, bool consoleDropped) {
  std::string line = VisitLine(program, report, consoleProblem);
  if (!consoleDropped) return line;
  constexpr std::string_view kDropped =
      "the console stopped taking output and was dropped";
  if (line.empty()) return std::string(program) + ": " + std::string(kDropped);
  return line + "; " + std::string(kDropped);
}

}  // namespace sgpt
