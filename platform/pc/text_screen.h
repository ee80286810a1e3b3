#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/pc/colour.h"

namespace sgpt {

// The PC's 80 x 25 colour text screen as plain data. Programs write into the
// model; a ScreenView paints it. Rows and columns count from 1.
//
// Writing follows the PC's console rules:
// - printable bytes (everything except the controls below, code page 437
//   glyphs for 0..31 included) are stored at the cursor in the current colour;
//   after column 80 the next byte wraps to column 1 of the next row (the wrap is
//   deferred, so a byte written at column 80 does not scroll by itself);
// - 13 and 10 end the line: cursor to column 1 of the next row, scrolling the
//   writable band when the cursor is on its last row;
// - 12 clears the writable band and homes the cursor to its top-left;
// - 29 moves the cursor one column left (not past column 1), 28 one right;
// - 7 (the bell) does nothing: the local screen never beeps.
// Scrolling only ever moves the rows of the writable band; rows outside it
// keep their cells.
class TextScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  struct Cell {
    uint8_t character = ' ';
    uint8_t foreground = 7;  // 0..15
    uint8_t background = 0;  // 0..15
    bool blink = false;
    bool operator==(const Cell&) const = default;
  };

  TextScreen();

  // Foreground 0..15, or 16..31 for blinking foreground (n - 16);
  // background 0..15 (backgrounds above 7 are kept as given; the view shows
  // them as best it can).
  void SetColour(int foreground, int background);
  int foreground() const { return foreground_; }
  int background() const { return background_; }

  void Write(std::string_view bytes);
  void NewLine();

  // Cursor position; values outside the screen are clamped.
  void MoveTo(int row, int column);
  int row() const { return row_; }
  int column() const { return column_; }
  void SetCursorVisible(bool visible);
  bool cursorVisible() const { return cursorVisible_; }

  // Rows first..last (inclusive) become the writable band; the cursor goes
  // to column 1 of the band's first row.
  void SetWindow(int first, int last);
  int windowTop() const { return windowTop_; }
  int windowBottom() const { return windowBottom_; }

  // Blanks the writable band with the current colour and homes the cursor.
  void ClearWindow();

  const Cell& At(int row, int column) const;
  // The cells of one row, columns 1 to 80 (a view compares whole rows).
  std::span<const Cell, kColumns> RowCells(int row) const;
  // The characters of one row, 80 bytes.
  std::string_view RowText(int row) const;

  // Bumped on every change; a view repaints only when it moved.
  uint64_t generation() const { return generation_; }

 private:
  // Stores printable bytes from the cursor on, no further than the row's
  // end; returns how many it took.
  size_t PutRun(std::string_view bytes);
  void LineFeed();
  void ScrollWindow();
  void BlankRow(int row);
  Cell CurrentCell(uint8_t character) const;
  // Where a row's cells are kept: scrolling moves rows by renumbering them.
  int RowStart(int row) const { return rowSlots_[row - 1] * kColumns; }

  std::array<Cell, kRows * kColumns> cells_;
  std::array<char, kRows * kColumns> text_;
  std::array<uint8_t, kRows> rowSlots_;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int windowTop_ = 1;
  int windowBottom_ = kRows;
  uint64_t generation_ = 0;
};

}  // namespace sgpt
