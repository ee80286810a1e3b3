#include "platform/linux/console/keyboard_ncurses.h"

#include <curses.h>
#include <langinfo.h>
#include <poll.h>

#include <cstring>

#include "platform/linux/console/console_view_ncurses.h"

namespace sgpt {

namespace {

// How long the rest of a key's sequence may take to arrive, as curses' own
// escape delay.
constexpr int kSequenceDelayMilliseconds = 25;

std::vector<KeySequence> CurrentTerminalSequences() {
  return TerminalKeySequences([](const char* name) -> const char* {
    char* text = tigetstr(name);
    return text == reinterpret_cast<char*>(-1) ? nullptr : text;
  });
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

NcursesKeyboard::NcursesKeyboard(std::shared_ptr<CursesTerminal> terminal)
    : terminal_(std::move(terminal)),
      decoder_(CurrentTerminalSequences(), LocaleIsUtf8()) {}

void NcursesKeyboard::ReadWaitingBytes() {
  for (;;) {
    const int input = terminal_->ReadInput();
    if (input == ERR) return;
    if (input == KEY_RESIZE) {
      terminal_->Redraw();
    } else if (input >= 0 && input <= 0xFF) {
      const char byte = static_cast<char>(input);
      decoder_.Feed(std::string_view(&byte, 1));
    }
  }
}

std::optional<PcKey> NcursesKeyboard::Poll() {
  if (terminal_->suspended()) return std::nullopt;
  if (readyBytesFed_) {
    readyBytesFed_ = false;
    if (std::optional<PcKey> key = decoder_.Next(false)) return key;
  }
  // The door looks for keys before every line it writes, thousands of times
  // a second while it pages. After a look that found nothing the terminal
  // is asked again only once a millisecond has passed or the screen was
  // painted since: a key is taken as soon as the SysOp can tell, and a wait,
  // which always paints first, always asks.
  const std::chrono::nanoseconds now = terminal_->clock().Monotonic();
  if (emptyLookAt_ && now - *emptyLookAt_ < std::chrono::milliseconds(1) &&
      terminal_->paints() == emptyLookPaints_ && !decoder_.Pending()) {
    return std::nullopt;
  }
  emptyLookAt_.reset();
  ReadWaitingBytes();
  if (std::optional<PcKey> key = decoder_.Next(false)) return key;
  if (!decoder_.Pending()) {
    emptyLookAt_ = now;
    emptyLookPaints_ = terminal_->paints();
    return std::nullopt;
  }
  const int descriptor = terminal_->inputDescriptor();
  if (descriptor >= 0) {
    pollfd ready{descriptor, POLLIN, 0};
    if (poll(&ready, 1, kSequenceDelayMilliseconds) > 0) ReadWaitingBytes();
  }
  if (std::optional<PcKey> key = decoder_.Next(false)) return key;
  return decoder_.Next(true);
}

int NcursesKeyboard::WaitDescriptor() const { return terminal_->inputDescriptor(); }

bool NcursesKeyboard::HungUp() const { return terminal_->hungUp(); }

void NcursesKeyboard::NoteHangUp() { terminal_->HangUp(); }

void NcursesKeyboard::NoteInputReady() {
  if (terminal_->suspended()) return;
  const std::string bytes = terminal_->ReadReadyInput();
  if (bytes.empty()) return;
  decoder_.Feed(bytes);
  readyBytesFed_ = true;
  emptyLookAt_.reset();
}

}  // namespace sgpt
