/*
 * Turns a stream of bytes into a grid of coloured cells, with a plain-text copy kept in step at
 * the same indices. Write acts on the control bytes and hands the rest to Put, which stores a
 * character and advances the cursor; LineFeed moves down a row, or scrolls when the cursor is on
 * the window's bottom row. Calls that change the screen, cursor or colours raise generation_,
 * sometimes more than once, so only a difference in its value has meaning.
 */
#include "platform/text_screen.h"

#include <algorithm>

namespace sgpt {

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCursorRight = 28;
constexpr uint8_t kCursorLeft = 29;

// Rows and columns count from 1, so row 2, column 1 is index kColumns. Nothing is checked here;
// callers clamp first.
int Index(int row, int column) { return (row - 1) * TextScreen::kColumns + (column - 1); }

}  // namespace

TextScreen::TextScreen() { text_.fill(' '); }

void TextScreen::SetColour(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
  ++generation_;
}

void TextScreen::Write(std::string_view bytes) {
  for (char byte : bytes) {
    switch (static_cast<uint8_t>(byte)) {
      // Either byte alone starts a new line, so a CR LF pair moves down two rows.
      case kCarriageReturn:
      case kLineFeed:
        NewLine();
        break;
      case kFormFeed:
        ClearWindow();
        break;
      case kCursorLeft:
        // After a deferred wrap the cursor stands just past column 80, so one
        // step left lands on column 80 again.
        if (pendingWrap_) {
          pendingWrap_ = false;
        } else if (column_ > 1) {
          --column_;
        }
        break;
      case kCursorRight:
        if (!pendingWrap_ && column_ < kColumns) ++column_;
        break;
      case kBell:
        break;
      default:
        Put(static_cast<uint8_t>(byte));
        break;
    }
  }
  ++generation_;
}

void TextScreen::NewLine() {
  LineFeed();
  ++generation_;
}

void TextScreen::MoveTo(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  pendingWrap_ = false;
  ++generation_;
}

void TextScreen::SetCursorVisible(bool visible) {
  cursorVisible_ = visible;
  ++generation_;
}

void TextScreen::SetWindow(int first, int last) {
  first = std::clamp(first, 1, kRows);
  // The lower bound is the clamped first row, so a reversed window such as 20 to 5 becomes the
  // single row 20.
  last = std::clamp(last, first, kRows);
  windowTop_ = first;
  windowBottom_ = last;
  MoveTo(windowTop_, 1);
}

void TextScreen::ClearWindow() {
  for (int row = windowTop_; row <= windowBottom_; ++row) BlankRow(row);
  MoveTo(windowTop_, 1);
}

const TextScreen::Cell& TextScreen::At(int row, int column) const {
  return cells_[Index(std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns))];
}

std::span<const TextScreen::Cell, TextScreen::kColumns> TextScreen::RowCells(
    int row) const {
  return std::span<const Cell, kColumns>(&cells_[Index(std::clamp(row, 1, kRows), 1)],
                                         kColumns);
}

std::string_view TextScreen::RowText(int row) const {
  return std::string_view(&text_[Index(std::clamp(row, 1, kRows), 1)], kColumns);
}

void TextScreen::Put(uint8_t character) {
  if (pendingWrap_) LineFeed();
  int index = Index(row_, column_);
  cells_[index] = CurrentCell(character);
  text_[index] = static_cast<char>(character);
  if (column_ < kColumns) {
    ++column_;
  } else {
    // The wrap waits for the next character, so filling the last column of the bottom row does not
    // scroll by itself.
    pendingWrap_ = true;
  }
}

void TextScreen::LineFeed() {
  pendingWrap_ = false;
  column_ = 1;
  // Only the window's bottom row scrolls. A cursor below the window moves down and stops at kRows.
  if (row_ == windowBottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void TextScreen::ScrollWindow() {
  int first = Index(windowTop_, 1);
  int last = Index(windowBottom_, 1);
  // Copying forward is safe in this overlap because the destination starts first. A one-row window
  // copies nothing and is just blanked.
  std::copy(cells_.begin() + first + kColumns, cells_.begin() + last + kColumns,
            cells_.begin() + first);
  std::copy(text_.begin() + first + kColumns, text_.begin() + last + kColumns,
            text_.begin() + first);
  BlankRow(windowBottom_);
}

void TextScreen::BlankRow(int row) {
  int first = Index(row, 1);
  std::fill_n(cells_.begin() + first, kColumns, CurrentCell(' '));
  std::fill_n(text_.begin() + first, kColumns, ' ');
}

TextScreen::Cell TextScreen::CurrentCell(uint8_t character) const {
  Cell cell;
  cell.character = character;
  cell.foreground = static_cast<uint8_t>(foreground_ & 15);
  cell.background = static_cast<uint8_t>(background_ & 15);
  // Bit 4 of the foreground means blink: 30 gives colour 14, blinking.
  cell.blink = (foreground_ & 16) != 0;
  return cell;
}

}  // namespace sgpt
