// The run-time error handler and its log, DPERR.LOG.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <iterator>

#include "common/text_routines.h"
#include "door/door.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_error_text.h"

namespace sgpt {
namespace {

// The codes that have a message of their own, shown before the general
// lines in the words the stderr line uses too.
constexpr int kCodesWithMessage[] = {error_code::kCommPortIo, error_code::kBadFileName,
                                     error_code::kFileNotFound,
                                     error_code::kPermissionDenied};

bool HasOwnMessage(int code) {
  return std::ranges::find(kCodesWithMessage, code) != std::end(kCodesWithMessage);
}

}  // namespace

namespace {

std::string Stamp(const LocalDateTime& when) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%02d-%02d-%04d at %02d:%02d:%02d", when.month % 100,
                when.day % 100, when.year % 10000, when.hour % 100, when.minute % 100,
                when.second % 100);
  return stamp;
}

}  // namespace

std::string ErrorLogLine(std::string_view productName, int code, int line,
                         const LocalDateTime& when) {
  return std::string(productName) + " ERROR" + NumberItemText(code) + " at line" +
         NumberItemText(line) + " on " + Stamp(when) + "\r\n";
}

std::string NoticeLogLine(std::string_view productName, std::string_view text,
                          const LocalDateTime& when) {
  return std::string(productName) + " NOTE on " + Stamp(when) + ": " + std::string(text) +
         "\r\n";
}

void Door::HandleRunTimeError(int code, int line) {
  Session& s = session;
  s.inErrorHandler = true;
  exitReport_.errorCode = code;  // the stderr line names it, whatever the failure
  try {
    platform_.files.Append(
        "DPERR.LOG", ErrorLogLine(s.productName, code, line, platform_.clock.Now()));
    exitReport_.errorLogged = true;
  } catch (...) {
    // A log that cannot be written must not hide the failure from the caller.
  }
  try {
    if (HasOwnMessage(code)) {
      s.output.OutText = DosErrorText(code);
      Emit();
    }
    s.output.OutText = "Please notify SYSOP: Pgm failure in " + s.productName;
    Emit();
    s.output.OutText =
        "Error " + NumberItemText(code) + " in line " + NumberItemText(line);
    Emit();
    s.output.lineCount = 1;
    EndLine();
    WriteInColour(colour::kBrightWhite,
                  "\xAE Closing Door and Returning to your BBS -- Please Wait \xAF");
    EndLine();
    SendGathered();
  } catch (const DosError&) {
    // The line failed while the messages went out; the exit steps still run.
  } catch (const std::exception&) {
    // So did memory or a library; a DoorExit (carrier lost) still goes through.
  }
  SendGathered();
  line_.CloseKeepingDtrValue();
  throw DoorExit{ExitStatus::kRunTimeError};
}

}  // namespace sgpt
