#pragma once

#include <string_view>

#include "platform/pc/hang_up.h"

namespace sgpt {

// True when standard error is the caller's own connection: a COM port is
// mapped to standard input and output (SGPT_COM0, SGPT_COM1 or SGPT_COM2 set
// to "-") and standard error is the same file as one of them, as when a BBS
// hands a telnet caller to a door without keeping stderr for itself. A
// message for the SysOp must not go there.
bool StandardErrorIsCallersLine();

// Writes `line` and a line end to standard error, unless it is empty or
// standard error is the caller's connection. A terminal there that stopped
// reading gets a moment to take the line, none once `hangUp` is raised.
void TellSysopOnStandardError(std::string_view line, HangUpSignal* hangUp = nullptr);

}  // namespace sgpt
