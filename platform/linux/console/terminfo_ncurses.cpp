/*
 * Reads the current terminal's terminfo entry through curses and gathers it into one
 * TerminalCapabilities value. Strings pass through a helper that turns both of curses' failure
 * answers into an empty string, and flags and numbers are brought to false and 0 in the same way.
 * The lookups read curses' global current terminal, so setupterm or initscr must have succeeded
 * first.
 */
#include "platform/linux/console/terminfo_ncurses.h"

#include <curses.h>
#include <term.h>

#include <algorithm>

#include "platform/term/terminfo_strings.h"

namespace sgpt {

std::string TerminfoString(const char* name) {
  const char* value = tigetstr(name);
  // tigetstr answers null for a capability the entry lacks and (char*)-1 for a name that is no
  // string capability; the latter must never be read as text.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return WithoutPadding(value);
}

TerminalCapabilities CapabilitiesOfCurrentTerminal() {
  // tigetflag gives -1 for a name that is no flag, so a plain test for non-zero would take that as
  // true.
  auto flag = [](const char* name) { return tigetflag(name) > 0; };
  TerminalCapabilities capabilities;
  capabilities.cursorAddress = TerminfoString("cup");
  capabilities.columnAddress = TerminfoString("hpa");
  capabilities.cursorRight = TerminfoString("cuf");
  capabilities.carriageReturn = TerminfoString("cr");
  capabilities.cursorDown = TerminfoString("cud1");
  capabilities.clearScreen = TerminfoString("clear");
  capabilities.clearToEnd = TerminfoString("el");
  capabilities.setAttributes = TerminfoString("sgr");
  capabilities.attributesOff = TerminfoString("sgr0");
  capabilities.bold = TerminfoString("bold");
  capabilities.blink = TerminfoString("blink");
  capabilities.reverse = TerminfoString("rev");
  capabilities.lineDrawingOn = TerminfoString("smacs");
  capabilities.lineDrawingOff = TerminfoString("rmacs");
  capabilities.setForeground = TerminfoString("setaf");
  capabilities.setBackground = TerminfoString("setab");
  // The two are replaced as a pair, since setf and setb number the colours differently: red is 1
  // for setaf but 4 for setf, and blue the reverse.
  if (capabilities.setForeground.empty() || capabilities.setBackground.empty()) {
    capabilities.setForeground = TerminfoString("setf");
    capabilities.setBackground = TerminfoString("setb");
    capabilities.pcColourOrder = true;
  }
  capabilities.defaultColours = TerminfoString("op");
  capabilities.cursorHidden = TerminfoString("civis");
  capabilities.cursorShown = TerminfoString("cnorm");
  capabilities.autoMarginOff = TerminfoString("rmam");
  capabilities.autoMarginOn = TerminfoString("smam");
  capabilities.insertModeOn = TerminfoString("smir");
  capabilities.insertModeOff = TerminfoString("rmir");
  capabilities.insertCharacter = TerminfoString("ich1");
  capabilities.insertCharacters = TerminfoString("ich");
  // tigetnum answers -1 or -2 when there is no number, which becomes 0 colours.
  capabilities.colours = std::max(tigetnum("colors"), 0);
  capabilities.autoMargin = flag("am");
  capabilities.moveInAttributes = flag("msgr");
  capabilities.backColourErase = flag("bce");
  return capabilities;
}

}  // namespace sgpt
