#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "door/door_exit.h"

namespace sgpt {

// How a visit ended, in enough detail for the line the door leaves on stderr
// once its screen has closed.
struct DoorEnding {
  ExitStatus status = ExitStatus::kReturnedToBbs;
  // For an ending in the error handler: the error code, the DOS path of the
  // file concerned (empty when none) and whether DPERR.LOG took its line.
  int errorCode = 0;
  std::string errorFile;
  bool errorLogged = false;
  // The door was started without a configuration file to read.
  bool commandLineEmpty = false;
  // A console session found no terminal to draw on and ended at once.
  bool noConsole = false;
  // Words for the SysOp about how the visit went on, each also logged in
  // DPERR.LOG, for stderr after the ending's line.
  std::vector<std::string> notices;
};

// The stderr line of an ending, without its line end: the program's name and
// what happened ("sgpt: File not found: C:\BBS\DOOR.SYS (logged in
// DPERR.LOG)", "sgpt: carrier lost"). Empty for the normal return to the
// BBS, which needs no word. `consoleProblem` says why there was no terminal;
// `consoleDropped` adds that the console stopped taking output and the door
// went on without it (a word even after the normal return).
std::string EndingLine(std::string_view program, const DoorEnding& ending,
                       std::string_view consoleProblem, bool consoleDropped = false);

}  // namespace sgpt
