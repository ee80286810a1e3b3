#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/clock.h"

namespace sgpt {

// `sgpt --watch`: one line for each door serving its console in the watch
// directories (WatchDirectoryPaths), after a heading; nothing when none is.
// Sockets no door answers any more are removed; a directory that is not
// safe is named on `err` and the others are listed. Returns the exit
// status: 1 when none of the directories there is safe.
int ListWatchedDoors(std::FILE* out, std::FILE* err,
                     const std::vector<std::string>& directories);
int ListWatchedDoors(std::FILE* out);

// `sgpt --watch N`: attaches the SysOp's terminal to the door of node N (or
// of process N): its screen shown live, the keys typed sent to it as PC
// keys, its Alt-D shell run here. Ctrl-] leaves the watch, and the door goes
// on; when the door ends, the words of its ending are printed. Returns the
// exit status.
int WatchDoor(std::string_view target, Clock& clock);

}  // namespace sgpt
