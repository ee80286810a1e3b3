#include "platform/console_view_ncurses.h"

#include <curses.h>

#include <clocale>
#include <cwchar>

#include "platform/code_page_437.h"

namespace sgpt {

namespace {

constexpr int kEscapeDelayMilliseconds = 25;

// What a byte of the model is drawn as on this terminal: one character of
// the terminal's character set, or of its line-drawing set (A_ALTCHARSET).
struct Glyph {
  wchar_t character = L' ';
  attr_t attributes = A_NORMAL;
};

// True when the terminal's character set has `character` as one cell.
bool CanShow(char32_t character) {
  wchar_t wide = static_cast<wchar_t>(character);
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  return wcwidth(wide) == 1 &&
         std::wcrtomb(bytes, wide, &state) != static_cast<size_t>(-1);
}

// The terminal's line-drawing character nearest to a code page 437 byte, or
// 0. Curses itself falls back to ASCII ('+', '-', '|', '#') for a terminal
// without a line-drawing set.
chtype LineDrawing(uint8_t byte) {
  switch (byte) {
    case 0xC4:
    case 0xCD:
      return ACS_HLINE;
    case 0xB3:
    case 0xBA:
      return ACS_VLINE;
    case 0xDA:
    case 0xC9:
    case 0xD5:
    case 0xD6:
      return ACS_ULCORNER;
    case 0xBF:
    case 0xBB:
    case 0xB8:
    case 0xB7:
      return ACS_URCORNER;
    case 0xC0:
    case 0xC8:
    case 0xD4:
    case 0xD3:
      return ACS_LLCORNER;
    case 0xD9:
    case 0xBC:
    case 0xBE:
    case 0xBD:
      return ACS_LRCORNER;
    case 0xC3:
    case 0xCC:
    case 0xC6:
    case 0xC7:
      return ACS_LTEE;
    case 0xB4:
    case 0xB9:
    case 0xB5:
    case 0xB6:
      return ACS_RTEE;
    case 0xC2:
    case 0xCB:
    case 0xD1:
    case 0xD2:
      return ACS_TTEE;
    case 0xC1:
    case 0xCA:
    case 0xCF:
    case 0xD0:
      return ACS_BTEE;
    case 0xC5:
    case 0xCE:
    case 0xD8:
    case 0xD7:
      return ACS_PLUS;
    case 0xDB:
    case 0xDC:
    case 0xDD:
    case 0xDE:
    case 0xDF:
      return ACS_BLOCK;
    case 0xB0:
    case 0xB1:
    case 0xB2:
      return ACS_CKBOARD;
    case 0xF8:
      return ACS_DEGREE;
    case 0xF1:
      return ACS_PLMINUS;
    case 0xF2:
      return ACS_GEQUAL;
    case 0xF3:
      return ACS_LEQUAL;
    case 0xE3:
      return ACS_PI;
    case 0x9C:
      return ACS_STERLING;
    case 0x07:
    case 0xF9:
    case 0xFA:
      return ACS_BULLET;
    case 0x04:
      return ACS_DIAMOND;
    case 0x10:
    case 0x1A:
      return ACS_RARROW;
    case 0x11:
    case 0x1B:
      return ACS_LARROW;
    case 0x18:
    case 0x1E:
      return ACS_UARROW;
    case 0x19:
    case 0x1F:
      return ACS_DARROW;
    default:
      return 0;
  }
}

Glyph GlyphFor(uint8_t byte) {
  char32_t unicode = Cp437ToUnicode(byte);
  if (CanShow(unicode)) return Glyph{static_cast<wchar_t>(unicode), A_NORMAL};
  if (chtype drawing = LineDrawing(byte); drawing != 0) {
    return Glyph{static_cast<wchar_t>(drawing & A_CHARTEXT), drawing & A_ATTRIBUTES};
  }
  return Glyph{static_cast<wchar_t>(Cp437ToAscii(byte)), A_NORMAL};
}

// The curses colour of a PC colour's low three bits: the PC counts blue,
// green, red from bit 0, curses red, green, blue.
short CursesColour(int pc) {
  int low = pc & 7;
  return static_cast<short>(((low & 1) << 2) | (low & 2) | ((low & 4) >> 2));
}

enum class ColourDepth { kNone, kEight, kSixteen };

}  // namespace

struct CursesTerminal::Curses {
  SCREEN* screen = nullptr;
  std::array<Glyph, 256> glyphs{};
  ColourDepth depth = ColourDepth::kNone;
  // Colour pairs are made as the screen first uses them, so that terminals
  // with few pairs still get every combination the programs draw.
  std::array<short, 256> pairs{};
  int nextPair = 1;

  short PairFor(short foreground, short background) {
    int key = foreground * 16 + background;
    if (pairs[key] == 0 && nextPair < COLOR_PAIRS && nextPair < 256) {
      init_pair(static_cast<short>(nextPair), foreground, background);
      pairs[key] = static_cast<short>(nextPair++);
    }
    return pairs[key];
  }

  // The attributes and colour pair of a cell's colours.
  void Colours(const TextScreen::Cell& cell, attr_t& attributes, short& pair) {
    attributes = cell.blink ? A_BLINK : A_NORMAL;
    pair = 0;
    switch (depth) {
      case ColourDepth::kSixteen:
        pair = PairFor(
            static_cast<short>(CursesColour(cell.foreground) + (cell.foreground & 8)),
            static_cast<short>(CursesColour(cell.background) + (cell.background & 8)));
        break;
      case ColourDepth::kEight:
        if (cell.foreground & 8) attributes |= A_BOLD;
        pair = PairFor(CursesColour(cell.foreground), CursesColour(cell.background));
        break;
      case ColourDepth::kNone:
        if (cell.foreground & 8) attributes |= A_BOLD;
        if ((cell.background & 7) != 0) attributes |= A_REVERSE;
        break;
    }
  }
};

std::shared_ptr<CursesTerminal> CursesTerminal::Open(std::FILE* out, std::FILE* in,
                                                     const char* type) {
  std::setlocale(LC_ALL, "");
  auto curses = std::make_unique<Curses>();
  curses->screen = newterm(type, out, in);
  if (curses->screen == nullptr) return nullptr;
  set_term(curses->screen);
  // Without cursor addressing (a "dumb" terminal) curses can only stream
  // the screen out line after line; the console is better off headless.
  const char* addressing = tigetstr("cup");
  if (addressing == nullptr || addressing == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(curses->screen);
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  scrollok(stdscr, FALSE);
  set_escdelay(kEscapeDelayMilliseconds);
  if (has_colors() && start_color() == OK) {
    curses->depth = COLORS >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
  }
  // Line-drawing characters are known only once the terminal is.
  for (int byte = 0; byte < 256; ++byte) {
    curses->glyphs[byte] = GlyphFor(static_cast<uint8_t>(byte));
  }
  // Until curses mode has once been left and resumed, ncurses (6.4) takes
  // the screen for a low-level terminfo user and flushes its output after
  // every cursor move: a refresh of a page of text reached the terminal as
  // some two dozen write(2) calls. Leaving and resuming once here makes
  // each refresh a single write.
  endwin();
  doupdate();
  return std::shared_ptr<CursesTerminal>(
      new CursesTerminal(std::move(curses), fileno(in)));
}

CursesTerminal::CursesTerminal(std::unique_ptr<Curses> curses, int inputDescriptor)
    : curses_(std::move(curses)), inputDescriptor_(inputDescriptor) {}

CursesTerminal::~CursesTerminal() {
  if (!suspended_) endwin();
  delscreen(curses_->screen);
}

void CursesTerminal::Paint(const TextScreen& screen) {
  if (!suspended_ && haveFrame_ && &screen == lastScreen_ &&
      screen.generation() == lastGeneration_) {
    return;
  }
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      TextScreen::Cell& shown = frame_[(row - 1) * TextScreen::kColumns + column - 1];
      const TextScreen::Cell& cell = screen.At(row, column);
      if (haveFrame_ && shown == cell) continue;
      shown = cell;
      DrawCell(row, column, cell);
    }
  }
  haveFrame_ = true;
  lastScreen_ = &screen;
  lastGeneration_ = screen.generation();
  cursorRow_ = screen.row();
  cursorColumn_ = screen.column();
  cursorVisible_ = screen.cursorVisible();
  PlaceCursor();
  if (suspended_) {
    // Whatever ran meanwhile left its own output on the terminal.
    clearok(curscr, TRUE);
    suspended_ = false;
  }
  wrefresh(stdscr);
}

void CursesTerminal::Redraw() {
  if (suspended_) return;
  werase(stdscr);
  DrawFrame();
  PlaceCursor();
  clearok(curscr, TRUE);
  wrefresh(stdscr);
}

void CursesTerminal::Beep() {
  if (!suspended_) beep();
}

void CursesTerminal::Suspend() {
  if (suspended_) return;
  endwin();
  suspended_ = true;
}

void CursesTerminal::DrawCell(int row, int column, const TextScreen::Cell& cell) {
  if (row > LINES || column > COLS) return;
  const Glyph& glyph = curses_->glyphs[cell.character];
  attr_t attributes;
  short pair;
  curses_->Colours(cell, attributes, pair);
  wchar_t text[2] = {glyph.character, L'\0'};
  cchar_t drawn;
  setcchar(&drawn, text, attributes | glyph.attributes, pair, nullptr);
  // Writing the terminal's bottom-right cell reports an error because the
  // cursor cannot move on; the cell is drawn all the same.
  mvwadd_wch(stdscr, row - 1, column - 1, &drawn);
}

void CursesTerminal::DrawFrame() {
  if (!haveFrame_) return;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      DrawCell(row, column, frame_[(row - 1) * TextScreen::kColumns + column - 1]);
    }
  }
}

void CursesTerminal::PlaceCursor() {
  bool fits = cursorRow_ <= LINES && cursorColumn_ <= COLS;
  if (cursorVisible_ && fits) {
    leaveok(stdscr, FALSE);
    wmove(stdscr, cursorRow_ - 1, cursorColumn_ - 1);
    curs_set(1);
  } else {
    leaveok(stdscr, TRUE);
    curs_set(0);
  }
}

ConsoleView::ConsoleView(std::shared_ptr<CursesTerminal> terminal)
    : terminal_(std::move(terminal)) {}

ConsoleView::~ConsoleView() { terminal_->Suspend(); }

void ConsoleView::Paint(const TextScreen& screen) { terminal_->Paint(screen); }

void ConsoleView::Beep() { terminal_->Beep(); }

void ConsoleView::Suspend() { terminal_->Suspend(); }

}  // namespace sgpt
