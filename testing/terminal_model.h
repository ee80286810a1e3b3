#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_screen.h"
#include "platform/term/terminal_painter.h"

namespace sgpt {

// A small model of a terminal, fed with what a TerminalPainter sends, so that
// painter tests check what the terminal ends up showing instead of the
// optimiser's exact bytes. It follows the sequences of the terminfo strings
// below (cursor addressing, hpa, cuf, cr, lf, clear, el, sgr and its parts,
// backspace, the bell, FF as a line feed as xterm takes it,
// 8 and 16 colours, smacs/rmacs in both the xterm and the vt100 spelling,
// cursor visibility, auto-margin, insert mode and ich), with a deferred wrap
// at the margin as xterm has it. Anything else it is sent is recorded as
// unknown.
class TerminalModel {
 public:
  struct Cell {
    std::string text = " ";  // the glyph's bytes
    bool lineDrawing = false;
    int foreground = -1;  // terminfo colour, -1 for the terminal's own
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
  };

  TerminalModel(int rows, int columns, bool backColourErase = true);

  void Feed(std::string_view bytes);

  const Cell& At(int row, int column) const { return cells_[Index(row, column)]; }
  int rows() const { return rows_; }
  int columns() const { return columns_; }
  int row() const { return row_ + 1; }
  int column() const { return column_ + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  // Everything a program can leave switched on is off: attributes, colours,
  // the line-drawing set, insert mode; auto-margin is on.
  bool InNormalState() const;
  int scrolls() const { return scrolls_; }
  // What the model did not understand, one entry a sequence or byte.
  const std::vector<std::string>& unknown() const { return unknown_; }

 private:
  int Index(int row, int column) const { return (row - 1) * columns_ + column - 1; }
  void Control(char byte);
  void Escape(std::string_view sequence);
  void Csi(std::string_view parameters, char final);
  void Sgr(const std::vector<int>& values);
  void Put(std::string text);
  void LineFeed();
  Cell Blank() const;

  int rows_;
  int columns_;
  bool backColourErase_;
  std::vector<Cell> cells_;
  int row_ = 0;
  int column_ = 0;
  bool pendingWrap_ = false;
  bool autoMargin_ = true;
  bool insertMode_ = false;
  bool cursorVisible_ = true;
  bool shiftedOut_ = false;  // SO: the vt100's line-drawing set
  bool g0LineDrawing_ = false;
  Cell pen_;
  int scrolls_ = 0;
  std::vector<std::string> unknown_;
  std::string pending_;  // an incomplete escape sequence or character
};

// Terminal descriptions for painter tests, as infocmp shows the entries:
// xterm (8 colours), xterm-16color, vt100 (no colours, no sgr, no hpa, no
// bce) and xterm-r6 (as vt100, but its sgr0 leaves line drawing on and it
// has no blink). The glyphs: printable ASCII as itself, other bytes '?', three box
// characters from the line-drawing set and 0x82 as é in UTF-8.
TerminalCapabilities XtermCapabilities();
TerminalCapabilities Xterm16Capabilities();
TerminalCapabilities Vt100Capabilities();
TerminalCapabilities XtermR6Capabilities();
GlyphTable AsciiGlyphs();

// Empty when the terminal shows `screen` as a painter with these
// capabilities and glyphs must draw it (in the part that fits), the cursor
// where the screen has it and the terminal left in its normal state, with no
// scroll and nothing the model did not understand; else what differs.
std::string DifferenceFromScreen(const TerminalModel& terminal, const TextScreen& screen,
                                 const TerminalCapabilities& capabilities,
                                 const GlyphTable& glyphs);

}  // namespace sgpt
