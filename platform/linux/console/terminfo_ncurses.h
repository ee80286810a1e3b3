#pragma once

#include <string>

#include "platform/term/terminal_painter.h"

namespace sgpt {

// The terminal's own description, read from the terminfo entry curses has
// set up; the painter (platform/term) works from what is read here alone.

// A string capability of the terminal curses has set up, without its
// padding; empty where the entry has none.
std::string TerminfoString(const char* name);

// The capabilities a TerminalPainter sends, of the terminal curses has set
// up.
TerminalCapabilities CapabilitiesOfCurrentTerminal();

}  // namespace sgpt
