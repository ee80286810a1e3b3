#include "platform/linux/console/console_view_ncurses.h"

#include <curses.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cwchar>
#include <string_view>
#include <utility>

#include "platform/linux/console/terminfo_ncurses.h"
#include "platform/term/code_page_437.h"
#include "platform/term/terminal_painter.h"

namespace sgpt {

namespace {

// The terminal's line-drawing characters nearest to the code page 437
// bytes, by byte; 0 where there is none. Curses itself falls back to ASCII
// ('+', '-', '|', '#') for a terminal without a line-drawing set, so the
// table is built once curses knows the terminal.
std::array<chtype, 256> LineDrawingTable() {
  const struct {
    std::string_view bytes;
    chtype drawing;
  } kGroups[] = {
      {"\xC4\xCD", ACS_HLINE},
      {"\xB3\xBA", ACS_VLINE},
      {"\xDA\xC9\xD5\xD6", ACS_ULCORNER},
      {"\xBF\xBB\xB8\xB7", ACS_URCORNER},
      {"\xC0\xC8\xD4\xD3", ACS_LLCORNER},
      {"\xD9\xBC\xBE\xBD", ACS_LRCORNER},
      {"\xC3\xCC\xC6\xC7", ACS_LTEE},
      {"\xB4\xB9\xB5\xB6", ACS_RTEE},
      {"\xC2\xCB\xD1\xD2", ACS_TTEE},
      {"\xC1\xCA\xCF\xD0", ACS_BTEE},
      {"\xC5\xCE\xD8\xD7", ACS_PLUS},
      {"\xDB\xDC\xDD\xDE\xDF", ACS_BLOCK},
      {"\xB0\xB1\xB2", ACS_CKBOARD},
      {"\xF8", ACS_DEGREE},
      {"\xF1", ACS_PLMINUS},
      {"\xF2", ACS_GEQUAL},
      {"\xF3", ACS_LEQUAL},
      {"\xE3", ACS_PI},
      {"\x9C", ACS_STERLING},
      {"\x07\xF9\xFA", ACS_BULLET},
      {"\x04", ACS_DIAMOND},
      {"\x10\x1A", ACS_RARROW},
      {"\x11\x1B", ACS_LARROW},
      {"\x18\x1E", ACS_UARROW},
      {"\x19\x1F", ACS_DARROW},
  };
  std::array<chtype, 256> table{};
  for (const auto& group : kGroups) {
    for (char byte : group.bytes) table[static_cast<uint8_t>(byte)] = group.drawing;
  }
  return table;
}

// The text of `character` in the locale's character set, or nothing when
// that set lacks it or it would not take exactly one cell.
std::string LocaleText(char32_t character) {
  wchar_t wide = static_cast<wchar_t>(character);
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  size_t size = std::wcrtomb(bytes, wide, &state);
  if (wcwidth(wide) != 1 || size == static_cast<size_t>(-1)) return {};
  return std::string(bytes, size);
}

TerminalGlyph GlyphFor(uint8_t byte, const std::array<chtype, 256>& lineDrawing) {
  if (std::string text = LocaleText(Cp437ToUnicode(byte)); !text.empty()) {
    return TerminalGlyph{std::move(text), false};
  }
  if (chtype drawing = lineDrawing[byte]; drawing != 0) {
    char character = static_cast<char>(drawing & A_CHARTEXT);
    // Only a printable character from the terminal's entry stands in.
    if (character >= 0x20 && character < 0x7F) {
      return TerminalGlyph{std::string(1, character), (drawing & A_ALTCHARSET) != 0};
    }
  }
  return TerminalGlyph{std::string(1, Cp437ToAscii(byte)), false};
}

// The terminal's bell, or its visible bell where it has none, as curses
// chooses.
std::string BellString() {
  std::string bell = TerminfoString("bel");
  return bell.empty() ? TerminfoString("flash") : bell;
}

}  // namespace

void AppendSizeNotice(const SizeNoticeStrings& strings, int rows, int columns,
                      std::string& out) {
  if (rows >= TextScreen::kRows && columns >= TextScreen::kColumns) return;
  if (rows < 1 || columns < 2 || strings.saveCursor.empty() ||
      strings.restoreCursor.empty() || strings.cursorAddress.empty()) {
    return;
  }
  const char* address = tiparm(strings.cursorAddress.c_str(), rows - 1, 0);
  if (address == nullptr) return;
  out += strings.saveCursor;
  out += address;
  out += strings.reverse;
  out += kSizeNotice.substr(0, static_cast<size_t>(columns - 1));
  out += strings.attributesOff;
  out += strings.restoreCursor;
}

void AppendStatusLine(const SizeNoticeStrings& strings, int rows, int columns,
                      std::string_view text, std::string& out) {
  if (rows <= TextScreen::kRows || columns < 2 || strings.saveCursor.empty() ||
      strings.restoreCursor.empty() || strings.cursorAddress.empty()) {
    return;
  }
  const char* address = tiparm(strings.cursorAddress.c_str(), TextScreen::kRows, 0);
  if (address == nullptr) return;
  const size_t width = static_cast<size_t>(columns - 1);
  std::string line(text.substr(0, width));
  // Only printable ASCII: the line is the program's own words.
  for (char& character : line) {
    if (character < 0x20 || character > 0x7E) character = '?';
  }
  out += strings.saveCursor;
  out += address;
  out += strings.reverse;
  out += line;
  out += strings.attributesOff;
  out += std::string(width - line.size(), ' ');
  out += strings.restoreCursor;
}

struct CursesTerminal::Curses {
  Curses(SCREEN* screen, WINDOW* input, const TerminalCapabilities& capabilities,
         const GlyphTable& glyphs)
      : screen(screen), input(input), painter(capabilities, glyphs) {}
  SCREEN* screen;
  WINDOW* input;
  TerminalPainter painter;
  // The bell goes out as the painter's bytes do, never through curses,
  // whose writes would wait on a terminal that stopped reading.
  std::string bell = BellString();
  // The terminal's modes before curses changed them, for giving a dropped
  // terminal back without writing to it.
  termios shellModes{};
  bool shellModesKnown = false;
  SizeNoticeStrings notice{TerminfoString("sc"), TerminfoString("rc"),
                           TerminfoString("cup"), TerminfoString("rev"),
                           TerminfoString("sgr0")};
};

std::shared_ptr<CursesTerminal> CursesTerminal::Open(std::FILE* out, std::FILE* in,
                                                     Clock& clock, const char* type,
                                                     ConsoleOutputLimits limits) {
  // Only the character set matters: numbers, dates and messages are the
  // door's own, and loading every category slows start-up.
  std::setlocale(LC_CTYPE, "");
  termios shellModes{};
  const bool shellModesKnown = tcgetattr(fileno(out), &shellModes) == 0;
  SCREEN* screen = newterm(type, out, in);
  if (screen == nullptr) return nullptr;
  set_term(screen);
  // Without cursor addressing (a "dumb" terminal) the screen could only be
  // streamed out line after line; the console is better off headless.
  WINDOW* input = TerminfoString("cup").empty() ? nullptr : newpad(1, 1);
  if (input == nullptr) {
    endwin();
    delscreen(screen);
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  intrflush(input, FALSE);
  // Keys come as the terminal's bytes; the keyboard decodes them itself.
  keypad(input, FALSE);
  meta(input, TRUE);
  nodelay(input, TRUE);
  // Sends what curses starts the terminal with, and a clear.
  doupdate();
  TerminalCapabilities capabilities = CapabilitiesOfCurrentTerminal();
  // Line-drawing characters are known only once the terminal is.
  const std::array<chtype, 256> lineDrawing = LineDrawingTable();
  GlyphTable glyphs;
  for (int byte = 0; byte < 256; ++byte)
    glyphs[byte] = GlyphFor(static_cast<uint8_t>(byte), lineDrawing);
  auto curses = std::make_unique<Curses>(screen, input, capabilities, glyphs);
  curses->shellModes = shellModes;
  curses->shellModesKnown = shellModesKnown;
  return std::shared_ptr<CursesTerminal>(
      new CursesTerminal(std::move(curses), out, fileno(in), clock, limits));
}

CursesTerminal::CursesTerminal(std::unique_ptr<Curses> curses, std::FILE* out,
                               int inputDescriptor, Clock& clock,
                               ConsoleOutputLimits limits)
    : curses_(std::move(curses)),
      out_(out),
      clock_(clock),
      output_(fileno(out), clock, limits),
      inputDescriptor_(inputDescriptor) {
  buffer_.reserve(16384);
}

CursesTerminal::~CursesTerminal() {
  Suspend();
  delwin(curses_->input);
  delscreen(curses_->screen);
}

void CursesTerminal::Paint(const TextScreen& screen) {
  ++paints_;
  if (hungUp_) return;
  if (!suspended_ && painted_ && &screen == lastScreen_ &&
      screen.generation() == lastGeneration_) {
    return;
  }
  if (suspended_) {
    // Curses takes the terminal back (its modes, the keypad) and clears it,
    // whatever ran meanwhile left on it.
    if (std::exchange(handedOver_, false)) reset_prog_mode();
    clearok(curscr, TRUE);
    doupdate();
    suspended_ = false;
    statusLineShown_ = false;
  }
  curses_->painter.Paint(screen, LINES, COLS, buffer_);
  SendWithSizeNotice();
  painted_ = true;
  lastScreen_ = &screen;
  lastGeneration_ = screen.generation();
}

void CursesTerminal::Redraw() {
  if (suspended_ || hungUp_) return;
  curses_->painter.Redraw(LINES, COLS, buffer_);
  statusLineShown_ = false;
  SendWithSizeNotice();
}

void CursesTerminal::SetStatusLine(std::string text) {
  statusLine_ = std::move(text);
  statusLineShown_ = false;
}

void CursesTerminal::Beep() {
  if (suspended_ || hungUp_) return;
  buffer_ += curses_->bell;
  Send();
}

void CursesTerminal::Suspend() {
  ++paints_;
  if (suspended_ && !handedOver_) return;
  if (!suspended_) Release();
  if (dropped_) {
    RestoreShellModes();
  } else {
    // After a hand-over the screen is still the program's: endwin leaves it.
    endwin();
  }
  suspended_ = true;
  handedOver_ = false;
}

void CursesTerminal::HandOver() {
  ++paints_;
  if (suspended_) return;
  Release();
  // The terminal's modes as curses found them, without endwin's leaving
  // of the screen: what runs next starts below the frame.
  if (dropped_) {
    RestoreShellModes();
  } else {
    reset_shell_mode();
  }
  suspended_ = true;
  handedOver_ = true;
}

void CursesTerminal::RestoreShellModes() {
  // Everything curses sends on leaving would wait on a terminal that takes
  // nothing; its modes are all that can be given back.
  if (curses_->shellModesKnown) tcsetattr(fileno(out_), TCSANOW, &curses_->shellModes);
}

void CursesTerminal::Release() {
  if (hungUp_) return;
  // Curses would leave the painter's attributes and a hidden cursor on.
  curses_->painter.Release(buffer_);
  Send();
}

int CursesTerminal::ReadInput() {
  if (hungUp_) return ERR;
  return wgetch(curses_->input);
}

std::string CursesTerminal::ReadReadyInput() {
  if (hungUp_) return "";
  char bytes[256];
  for (;;) {
    const ssize_t got = read(inputDescriptor_, bytes, sizeof bytes);
    if (got > 0) return std::string(bytes, static_cast<size_t>(got));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return "";
    hungUp_ = true;
    return "";
  }
}

void CursesTerminal::SendWithSizeNotice() {
  // Over the painted frame, which the painter still takes to be what the
  // terminal shows; the Redraw after an enlargement paints the row again.
  AppendSizeNotice(curses_->notice, LINES, COLS, buffer_);
  if (!statusLineShown_ && !statusLine_.empty()) {
    AppendStatusLine(curses_->notice, LINES, COLS, statusLine_, buffer_);
    statusLineShown_ = true;
  }
  Send();
}

void CursesTerminal::Send() {
  // Anything a stdio user left in the stream goes first.
  std::fflush(out_);
  switch (output_.Write(buffer_)) {
    case TerminalOutput::Result::kWritten:
      break;
    case TerminalOutput::Result::kStalled:
      dropped_ = true;
      hungUp_ = true;
      break;
    case TerminalOutput::Result::kGone:
      hungUp_ = true;
      break;
  }
  buffer_.clear();
}

ConsoleView::ConsoleView(std::shared_ptr<CursesTerminal> terminal)
    : terminal_(std::move(terminal)) {}

ConsoleView::~ConsoleView() { terminal_->Suspend(); }

void ConsoleView::Paint(const TextScreen& screen) { terminal_->Paint(screen); }

void ConsoleView::Beep() { terminal_->Beep(); }

void ConsoleView::Suspend() { terminal_->Suspend(); }

}  // namespace sgpt
