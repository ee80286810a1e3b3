#pragma once

// How a visit exits: the status main returns, DoorExit that every exit
// throws with it, and the report of the exit for the line left on stderr.

#include <string>
#include <string_view>
#include <vector>

namespace sgpt {

// How the visit exited; `main` returns it as the process's exit status.
enum class ExitStatus : int {
  kReturnedToBbs = 0,
  kRunTimeError = 1,
  kCarrierLost = 2,
  kTimeLimit = 3,
  kInactivity = 4,
  kSentBackBySysop = 5,
};

// Thrown by every exit once its steps are done; unwinds the door to Run().
struct DoorExit {
  ExitStatus status;
};

// How a visit exited, in enough detail for the line the door leaves on
// stderr once its screen has closed.
struct ExitReport {
  ExitStatus status = ExitStatus::kReturnedToBbs;
  // For an exit through the error handler: the error code, the DOS path of the
  // file concerned (empty when none) and whether DPERR.LOG took its line.
  int errorCode = 0;
  std::string errorFile;
  // For a failure that concerns no file: what was tried and what the system
  // answered ("--line /dev/ttyUSB9: No such file or directory").
  std::string errorDetail;
  bool errorLogged = false;
  // The door was started without a configuration file to read.
  bool commandLineEmpty = false;
  // A console session found no terminal to draw on and ended at once.
  bool noConsole = false;
  // What the door decided of a caller's terminal on a line, and from what
  // ("VT, UTF-8, measured"); empty in a console session.
  std::string callerTerminal;
  // Words for the SysOp about how the visit went on, each also logged in
  // DPERR.LOG, for stderr after the exit's line.
  std::vector<std::string> notices;
};

// The stderr line of an exit, without its line end: the program's name and
// what happened ("sgpt: File not found: C:\BBS\DOOR.SYS (logged in
// DPERR.LOG)", "sgpt: carrier lost"). Empty for the normal return to the
// BBS, which needs no word. `consoleProblem` says why there was no terminal;
// `consoleDropped` adds that the console stopped taking output and the door
// went on without it (a word even after the normal return).
std::string ExitReportLine(std::string_view program, const ExitReport& report,
                           std::string_view consoleProblem, bool consoleDropped = false);

}  // namespace sgpt
