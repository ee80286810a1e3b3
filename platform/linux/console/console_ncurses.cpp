/*
 * Decides whether the program gets a curses screen or a headless console, and bundles the result
 * as a Console. The three functions that build one test standard input and output, try
 * CursesTerminal::Open and pass a success to CursesConsole; otherwise the headless Console carries
 * the reason. DoorConsole puts this off until first use, then forwards to the one console it
 * keeps.
 */
#include "platform/linux/console/console_ncurses.h"

#include <curses.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/console/byte_keyboard_posix.h"
#include "platform/linux/console/command_shell_posix.h"
#include "platform/linux/console/console_view_ncurses.h"
#include "platform/linux/console/keyboard_ncurses.h"
#include "platform/linux/console/terminfo_ncurses.h"

namespace sgpt {

namespace {

bool StandardIoIsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::string UnusableTerminalText() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  return "the terminal type TERM=" + std::string(type) +
         " is unknown or cannot place the cursor";
}

// What takes the terminal out of the modes curses set: attributes off, the
// cursor shown, the keypad's normal mode and the normal screen.
std::string LeaveSequence() {
  std::string bytes;
  // Padding is a delay curses makes, not bytes for the terminal.
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"})
    bytes += TerminfoString(name);
  return bytes;
}

// The view, the keyboard and both lambdas share the terminal, so it lives until the last of them
// is gone. Call this only after a successful Open, since LeaveSequence asks for the strings of the
// terminal curses has set up.
Console CursesConsole(std::shared_ptr<CursesTerminal> terminal,
                      std::unique_ptr<TerminalRescue> rescue) {
  Console console;
  rescue->SetLeaveSequence(LeaveSequence());
  console.rescue = std::move(rescue);
  console.view = std::make_unique<ConsoleView>(terminal);
  console.keyboard = std::make_unique<NcursesKeyboard>(terminal);
  console.shell =
      std::make_unique<PosixCommandShell>([terminal] { terminal->HandOver(); });
  console.dropped = [terminal] { return terminal->dropped(); };
  return console;
}

}  // namespace

Console OpenDoorConsole(bool standardIoIsCallers, HangUpSignal& hangUp, Clock& clock) {
  std::string reason;
  // Tested first, so that a terminal belonging to the caller is neither probed nor initialised.
  if (standardIoIsCallers) {
    reason = "standard input and output are the caller's";
  } else if (!StandardIoIsTerminal()) {
    reason = "standard input and output are not a terminal";
  } else {
    // Made before curses changes any mode; if Open then fails, it is destroyed on leaving this
    // branch.
    auto rescue = std::make_unique<TerminalRescue>(STDOUT_FILENO);
    if (auto terminal = CursesTerminal::Open(stdout, stdin, clock, nullptr,
                                             {&hangUp, kDoorConsoleStallLimit}))
      return CursesConsole(terminal, std::move(rescue));
    reason = UnusableTerminalText();
  }
  // The null is the rescue, as curses is not running. Members not listed keep their defaults: a
  // NoCommandShell and a dropped that answers false.
  return Console{nullptr, std::make_unique<HeadlessView>(),
                 std::make_unique<NoKeyboard>(), reason};
}

Console OpenWatchConsole(const std::string& statusLine, Clock& clock) {
  std::string reason = "standard input and output are not a terminal";
  if (StandardIoIsTerminal()) {
    auto rescue = std::make_unique<TerminalRescue>(STDOUT_FILENO);
    if (auto terminal = CursesTerminal::Open(stdout, stdin, clock)) {
      // Set before the first Paint, which then sends it along with the frame.
      terminal->SetStatusLine(statusLine);
      return CursesConsole(terminal, std::move(rescue));
    }
    reason = UnusableTerminalText();
  }
  return Console{nullptr, std::make_unique<HeadlessView>(),
                 std::make_unique<NoKeyboard>(), reason};
}

DoorConsole::DoorConsole(std::function<bool()> standardIoIsCallers, HangUpSignal& hangUp,
                         Clock& clock)
    : standardIoIsCallers_(std::move(standardIoIsCallers)),
      hangUp_(hangUp),
      clock_(clock) {}

Console& DoorConsole::Open() const {
  console_ = OpenDoorConsole(standardIoIsCallers_(), hangUp_, clock_);
  return *console_;
}

void DoorConsole::Suspend() {
  // Looks at console_ directly, because Opened() would start curses just to suspend it.
  if (console_) console_->view->Suspend();
}

std::string DoorConsole::headlessReason() const {
  return console_ ? console_->headlessReason : "";
}

// The scriptedKeys flag follows standard input alone: with a terminal there but output redirected
// to a file, the console is headless yet the flag is false, as someone may be typing.
Console OpenSetupConsole(Clock& clock) {
  std::string reason = "standard input and output are not a terminal";
  if (StandardIoIsTerminal()) {
    auto rescue = std::make_unique<TerminalRescue>(STDOUT_FILENO);
    if (auto terminal = CursesTerminal::Open(stdout, stdin, clock))
      return CursesConsole(terminal, std::move(rescue));
    reason = UnusableTerminalText();
    std::fprintf(stderr, "sgptset: %s; running without a screen.\n", reason.c_str());
  }
  // Without a screen the setup is typed blind or played from a script; a
  // terminal on standard input alone still delivers its lines.
  return Console{nullptr, std::make_unique<HeadlessView>(),
                 std::make_unique<ByteKeyboard>(STDIN_FILENO), reason,
                 !isatty(STDIN_FILENO)};
}

}  // namespace sgpt
