#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/byte_keyboard_posix.h"
#include "platform/console.h"
#include "platform/console_view_ncurses.h"
#include "platform/keyboard_ncurses.h"

namespace sgpt {

namespace {

// True when a COM port is mapped to the door's own standard input and
// output: the caller is on them, and whatever looked like a terminal there
// is the caller's, not the SysOp's.
bool CallerOnStandardIo() {
  for (const char* name : {"SGPT_COM1", "SGPT_COM2"}) {
    const char* device = std::getenv(name);
    if (device != nullptr && std::string_view(device) == "-") return true;
  }
  return false;
}

bool StandardIoIsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::string UnusableTerminalText() {
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0') return "TERM is not set";
  return "the terminal type TERM=" + std::string(type) +
         " is unknown or cannot place the cursor";
}

Console CursesConsole(std::shared_ptr<CursesTerminal> terminal) {
  Console console;
  console.view = std::make_unique<ConsoleView>(terminal);
  console.keyboard = std::make_unique<NcursesKeyboard>(terminal);
  return console;
}

}  // namespace

Console OpenDoorConsole() {
  std::string reason;
  if (CallerOnStandardIo()) {
    reason = "standard input and output are the caller's";
  } else if (!StandardIoIsTerminal()) {
    reason = "standard input and output are not a terminal";
  } else if (auto terminal = CursesTerminal::Open(stdout, stdin)) {
    return CursesConsole(terminal);
  } else {
    reason = UnusableTerminalText();
  }
  return Console{std::make_unique<HeadlessView>(), std::make_unique<NoKeyboard>(),
                 reason};
}

Console OpenSetupConsole() {
  std::string reason = "standard input and output are not a terminal";
  if (StandardIoIsTerminal()) {
    if (auto terminal = CursesTerminal::Open(stdout, stdin))
      return CursesConsole(terminal);
    reason = UnusableTerminalText();
    std::fprintf(stderr, "sgptset: %s; running without a screen.\n", reason.c_str());
  }
  // Without a screen the setup is typed blind or played from a script; a
  // terminal on standard input alone still delivers its lines.
  return Console{std::make_unique<HeadlessView>(),
                 std::make_unique<ByteKeyboard>(STDIN_FILENO), reason,
                 !isatty(STDIN_FILENO)};
}

}  // namespace sgpt
