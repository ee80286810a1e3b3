#include <curses.h>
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
  for (const char* name : {"SGPT_COM0", "SGPT_COM1", "SGPT_COM2"}) {
    const char* device = std::getenv(name);
    if (device != nullptr && std::string_view(device) == "-") return true;
  }
  return false;
}

bool StandardIoIsTerminal() { return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO); }

std::shared_ptr<CursesTerminal> OpenTerminal() {
  auto terminal = CursesTerminal::Open(stdout, stdin);
  if (!terminal) {
    const char* type = std::getenv("TERM");
    std::fprintf(stderr,
                 "Cannot draw on terminal type \"%s\"; running without a screen.\n",
                 type != nullptr ? type : "");
  }
  return terminal;
}

// What takes the terminal out of the modes curses set: attributes off, the
// cursor shown, the keypad's normal mode and the normal screen.
std::string LeaveSequence() {
  std::string bytes;
  for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
    const char* text = tigetstr(name);
    if (text != nullptr && text != reinterpret_cast<const char*>(-1)) bytes += text;
  }
  return bytes;
}

Console CursesConsole(std::shared_ptr<CursesTerminal> terminal,
                      std::unique_ptr<TerminalRescue> rescue) {
  Console console;
  rescue->SetLeaveSequence(LeaveSequence());
  console.rescue = std::move(rescue);
  console.view = std::make_unique<ConsoleView>(terminal);
  console.keyboard = std::make_unique<NcursesKeyboard>(terminal);
  return console;
}

}  // namespace

Console OpenDoorConsole() {
  if (!CallerOnStandardIo() && StandardIoIsTerminal()) {
    auto rescue = std::make_unique<TerminalRescue>(STDOUT_FILENO);
    if (auto terminal = OpenTerminal()) return CursesConsole(terminal, std::move(rescue));
  }
  return Console{nullptr, std::make_unique<HeadlessView>(),
                 std::make_unique<NoKeyboard>()};
}

Console OpenSetupConsole() {
  if (StandardIoIsTerminal()) {
    auto rescue = std::make_unique<TerminalRescue>(STDOUT_FILENO);
    if (auto terminal = OpenTerminal()) return CursesConsole(terminal, std::move(rescue));
  }
  // Without a screen the setup is typed blind or played from a script; a
  // terminal on standard input alone still delivers its lines.
  return Console{nullptr, std::make_unique<HeadlessView>(),
                 std::make_unique<ByteKeyboard>(STDIN_FILENO)};
}

}  // namespace sgpt
