#include "platform/pc/text_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace sgpt {

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kFormFeed = 12;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kCursorRight = 28;
constexpr uint8_t kCursorLeft = 29;

// The bytes Write acts on rather than stores, as a bit mask.
constexpr uint32_t kControls = 1u << kBell | 1u << kLineFeed | 1u << kFormFeed |
                               1u << kCarriageReturn | 1u << kCursorRight |
                               1u << kCursorLeft;

// The test against 32 guards the shift: shifting a 32-bit mask by 32 or more is undefined.
bool IsControl(uint8_t byte) { return byte < 32 && ((kControls >> byte) & 1) != 0; }

// How many of the first `most` bytes come before the first control. Eight
// bytes at a time while none of them is below 32, as every control is: in
// (word - 0x20 in each byte) & ~word, a byte's high bit is left set only
// where some byte of the word is below 32.
size_t PrintableLength(const char* bytes, size_t most) {
  constexpr uint64_t kEachByte = 0x0101010101010101;
  size_t count = 0;
  for (; count + sizeof(uint64_t) <= most; count += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, bytes + count, sizeof word);
    if (((word - 0x20 * kEachByte) & ~word & 0x80 * kEachByte) != 0) break;
  }
  while (count < most && !IsControl(static_cast<uint8_t>(bytes[count]))) ++count;
  return count;
}

using CellWord = uint32_t;
static_assert(sizeof(TextScreen::Cell) == sizeof(CellWord));
// A cell as a word is its colour's bits with the character's added in.
constexpr CellWord kCharacterOne =
    std::bit_cast<CellWord>(TextScreen::Cell{1, 0, 0, false});

constexpr size_t kBlock = 16;

// A block of characters as cells in the colour `colourBits` stands for, in
// a loop the compiler turns into a few vector instructions.
void BlockOfCells(const uint8_t (&characters)[kBlock], CellWord colourBits,
                  CellWord (&cells)[kBlock]) {
  for (size_t i = 0; i < kBlock; ++i)
    cells[i] = colourBits | characters[i] * kCharacterOne;
}

// Stores `characters` in `colour` from `out` on, a block at a time; the
// last block, when short, is built whole and stored in part.
void StoreCells(TextScreen::Cell* out, std::string_view characters,
                TextScreen::Cell colour) {
  colour.character = 0;
  const CellWord colourBits = std::bit_cast<CellWord>(colour);
  CellWord cells[kBlock];
  size_t done = 0;
  for (; done + kBlock <= characters.size(); done += kBlock) {
    uint8_t block[kBlock];
    std::memcpy(block, characters.data() + done, kBlock);
    BlockOfCells(block, colourBits, cells);
    std::memcpy(out + done, cells, sizeof cells);
  }
  if (const size_t rest = characters.size() - done; rest > 0) {
    uint8_t block[kBlock] = {};
    std::memcpy(block, characters.data() + done, rest);
    BlockOfCells(block, colourBits, cells);
    std::memcpy(out + done, cells, rest * sizeof(CellWord));
  }
}

}  // namespace

TextScreen::TextScreen() {
  text_.fill(' ');
  for (int row = 0; row < kRows; ++row) rowSlots_[row] = static_cast<uint8_t>(row);
}

void TextScreen::SetColour(int foreground, int background) {
  foreground_ = foreground;
  background_ = background;
  ++generation_;
}

void TextScreen::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const char byte = bytes.front();
    if (!IsControl(static_cast<uint8_t>(byte))) {
      // PutRun takes at least one byte here, since the front byte is no control and the row has
      // room for one, so the loop always moves on.
      bytes.remove_prefix(PutRun(bytes));
      continue;
    }
    bytes.remove_prefix(1);
    switch (static_cast<uint8_t>(byte)) {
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
      default:  // the bell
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
  // The first row is clamped before it serves as the lower bound for the last: SetWindow(3, 1)
  // gives a window of row 3 alone.
  first = std::clamp(first, 1, kRows);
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
  return cells_[RowStart(std::clamp(row, 1, kRows)) + std::clamp(column, 1, kColumns) -
                1];
}

// The span looks into the live cells: later writes show through it, and after a scroll the same
// storage may belong to another row.
std::span<const TextScreen::Cell, TextScreen::kColumns> TextScreen::RowCells(
    int row) const {
  return std::span<const Cell, kColumns>(&cells_[RowStart(std::clamp(row, 1, kRows))],
                                         kColumns);
}

std::string_view TextScreen::RowText(int row) const {
  return std::string_view(&text_[RowStart(std::clamp(row, 1, kRows))], kColumns);
}

size_t TextScreen::PutRun(std::string_view bytes) {
  if (pendingWrap_) LineFeed();
  const size_t room = static_cast<size_t>(kColumns - column_ + 1);
  const size_t count = PrintableLength(bytes.data(), std::min(room, bytes.size()));
  const int start = RowStart(row_) + column_ - 1;
  StoreCells(cells_.data() + start, bytes.substr(0, count), CurrentCell(' '));
  std::copy_n(bytes.begin(), count, text_.begin() + start);
  // The wrap after column 80 waits for the next byte.
  column_ += static_cast<int>(count);
  if (column_ > kColumns) {
    column_ = kColumns;
    pendingWrap_ = true;
  }
  return count;
}

void TextScreen::LineFeed() {
  pendingWrap_ = false;
  column_ = 1;
  // Only a cursor on the window's bottom row scrolls. One below the window moves down as far as
  // the screen's last row and stays there.
  if (row_ == windowBottom_) {
    ScrollWindow();
  } else if (row_ < kRows) {
    ++row_;
  }
}

void TextScreen::ScrollWindow() {
  // The band's top row becomes its blank bottom row; the rows between move
  // up one place without their cells being copied.
  std::rotate(rowSlots_.begin() + windowTop_ - 1, rowSlots_.begin() + windowTop_,
              rowSlots_.begin() + windowBottom_);
  // This has to follow the rotation: only then does the bottom row's number lead to the old top
  // row's storage. The blanks take the current colours.
  BlankRow(windowBottom_);
}

void TextScreen::BlankRow(int row) {
  int first = RowStart(row);
  std::fill_n(cells_.begin() + first, kColumns, CurrentCell(' '));
  std::fill_n(text_.begin() + first, kColumns, ' ');
}

TextScreen::Cell TextScreen::CurrentCell(uint8_t character) const {
  Cell cell;
  cell.character = character;
  // The low four bits are the colour and the next one is blink: 30, kYellow plus kBlink, gives
  // foreground 14 with blink set.
  cell.foreground = static_cast<uint8_t>(foreground_ & 15);
  cell.background = static_cast<uint8_t>(background_ & 15);
  cell.blink = (foreground_ & 16) != 0;
  return cell;
}

}  // namespace sgpt
