/*
 * Plays a byte stream onto a grid of cells, so that a test can check what a caller would see
 * instead of raw bytes. Feed takes the bytes one by one and hands them to Csi, Control or Put; Put
 * writes the glyphs and moves down through LineFeed when a row is full. Half-read escape sequences
 * and characters stay in members between calls, so the stream may be cut at any byte. Controls and
 * sequences that no branch handles are kept in unknown_, where a test can find them.
 */
#include "testing/caller_terminal_model.h"

#include <algorithm>
#include <string>
#include <utility>

#include "platform/term/code_page_437.h"
#include "platform/term/utf8.h"

namespace sgpt {
namespace {

constexpr char kEscape = 27;

// The result holds at least one number, so its first may be read unchecked. A missing number is 0:
// "12;5" gives {12, 5}, ";5" gives {0, 5} and empty text gives {0}.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> numbers(1, 0);
  for (const char c : parameters) {
    if (c == ';') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
    }
  }
  return numbers;
}

}  // namespace

CallerTerminalModel::CallerTerminalModel(Clears clears, Decodes decodes, bool answers)
    : clears_(clears),
      decodes_(decodes),
      answers_(answers),
      cells_(kRows * kColumns, " ") {}

bool CallerTerminalModel::Blank() const {
  return std::all_of(cells_.begin(), cells_.end(),
                     [](const std::string& cell) { return cell == " "; });
}

void CallerTerminalModel::Clear() { std::fill(cells_.begin(), cells_.end(), " "); }

// The column stays as it is. On the bottom row the cursor stays too and the grid scrolls: the
// first row's cells go and a blank row joins the end, which keeps the size at kRows * kColumns.
void CallerTerminalModel::LineFeed() {
  wrapPending_ = false;
  if (row_ < kRows - 1) {
    ++row_;
    return;
  }
  cells_.erase(cells_.begin(), cells_.begin() + kColumns);
  cells_.insert(cells_.end(), kColumns, " ");
}

// A glyph in column 80 leaves the cursor there and only marks the wrap, which the next glyph
// carries out. A full row followed by CR LF therefore moves down one row, not two.
void CallerTerminalModel::Put(std::string glyph) {
  if (wrapPending_) {
    column_ = 0;
    LineFeed();
  }
  shown_.push_back(glyph);
  cells_[row_ * kColumns + column_] = std::move(glyph);
  if (column_ == kColumns - 1) {
    wrapPending_ = true;
  } else {
    ++column_;
  }
}

void CallerTerminalModel::Control(char byte, std::string& answers) {
  (void)answers;
  switch (byte) {
    case '\r':
      column_ = 0;
      wrapPending_ = false;
      break;
    case '\n':
      LineFeed();
      break;
    case '\b':
      if (column_ > 0) --column_;
      wrapPending_ = false;
      break;
    case '\f':
      if (clears_ == Clears::kOnFormFeed) {
        Clear();
        row_ = column_ = 0;
        wrapPending_ = false;
      } else {
        LineFeed();
      }
      break;
    case 7:
    case 0:
      break;
    default:
      unknown_.push_back(std::string(1, byte));
  }
}

void CallerTerminalModel::Csi(std::string_view parameters, char final,
                              std::string& answers) {
  const std::vector<int> n = Numbers(parameters);
  // Moves and placings take a missing or zero number as 1, so ESC [ H goes to row 1, column 1.
  const int first = std::max(n[0], 1);
  switch (final) {
    case 'H':
    case 'f':
      row_ = std::clamp(first, 1, kRows) - 1;
      column_ = std::clamp(n.size() > 1 ? std::max(n[1], 1) : 1, 1, kColumns) - 1;
      wrapPending_ = false;
      return;
    case 'J':
      // Blanks the cells but leaves the cursor in place, unlike the form feed, which also homes
      // it.
      if (n[0] == 2) return Clear();
      break;
    case 'K':
      for (int c = column_; c < kColumns; ++c) cells_[row_ * kColumns + c] = " ";
      return;
    case 'm':
      return;
    case 'A':
      row_ = std::max(0, row_ - first);
      return;
    case 'B':
      row_ = std::min(kRows - 1, row_ + first);
      return;
    case 'C':
      column_ = std::min(kColumns - 1, column_ + first);
      return;
    case 'D':
      column_ = std::max(0, column_ - first);
      return;
    case 'n':
      if (n[0] == 6) {
        if (answers_) {
          answers += "\x1B[" + std::to_string(row_ + 1) + ";" +
                     std::to_string(column_ + 1) + "R";
        }
        return;
      }
      break;
    default:
      break;
  }
  unknown_.push_back("ESC [" + std::string(parameters) + final);
}

std::string CallerTerminalModel::Feed(std::string_view bytes) {
  std::string answers;
  for (char byte : bytes) {
    if (decodes_ == Decodes::kSevenBit) byte = static_cast<char>(byte & 0x7F);
    const auto code = static_cast<unsigned char>(byte);
    if (!sequence_.empty()) {
      sequence_ += byte;
      if (sequence_.size() == 2 && byte != '[') {
        unknown_.push_back(sequence_);
        sequence_.clear();
      } else if (sequence_.size() > 2 && code >= 0x40 && code <= 0x7E) {
        // Drops ESC [ in front and the final byte behind: of the 7 bytes ESC [ 1 2 ; 5 H,
        // substr(2, 4) leaves "12;5".
        Csi(std::string_view(sequence_).substr(2, sequence_.size() - 3), byte, answers);
        sequence_.clear();
      }
      continue;
    }
    if (byte == kEscape) {
      sequence_ = byte;
      continue;
    }
    if (code < 0x20 || code == 0x7F) {
      Control(byte, answers);
      continue;
    }
    if (code < 0x80) {
      Put(std::string(1, byte));
    } else if (decodes_ == Decodes::kCp437) {
      std::string glyph;
      AppendUtf8(Cp437ToUnicode(code), glyph);
      Put(glyph);
    } else {
      character_ += byte;
      // No result means the bytes cannot form a character; a first of 0 means more are needed, so
      // character_ keeps gathering.
      const auto decoded = Utf8Character(character_);
      if (!decoded) {
        Put("\xEF\xBF\xBD");  // the replacement character
        character_.clear();
      } else if (decoded->first != 0) {
        Put(std::exchange(character_, ""));
      }
    }
  }
  return answers;
}

}  // namespace sgpt
