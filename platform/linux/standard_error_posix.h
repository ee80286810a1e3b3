#pragma once

#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/hang_up.h"

namespace sgpt {

// True when standard error is the caller's own connection: the caller is on
// standard input and output (`standardIoIsCallers`) and standard error is the
// same file as one of them, as when a BBS hands a telnet caller to a door
// without keeping stderr for itself. A message for the SysOp must not go
// there.
bool StandardErrorIsCallersLine(bool standardIoIsCallers);

// Writes `line` and a line end to standard error, unless it is empty or
// standard error is the caller's connection. A terminal there that stopped
// reading gets a moment (on `clock`) to take the line, none once `hangUp`
// is raised.
void TellSysopOnStandardError(std::string_view line, bool standardIoIsCallers,
                              Clock& clock, HangUpSignal* hangUp = nullptr);

}  // namespace sgpt
