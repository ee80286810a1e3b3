#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sgpt {

// A caller's terminal as the caller looks at it, fed what the door sends:
// 80 x 25 cells, each the glyph the terminal shows (UTF-8 text). It clears
// and homes on FF (an ANSI-BBS terminal) or takes FF for a line feed (a VT
// one); it decodes the bytes as UTF-8, as code page 437, or as 7-bit ASCII
// (bit 7 stripped first, as a 7-bit line does); it follows the sequences the
// door sends (cursor placing, ESC [ 2 J, ESC [ K, colours, cursor moves) and,
// when it answers, takes ESC [ 6 n for a Device Status Report and answers
// ESC [ row ; column R. The wrap at the margin is deferred, as xterm's is.
class CallerTerminalModel {
 public:
  enum class Clears { kOnFormFeed, kOnSequenceOnly };
  enum class Decodes { kUtf8, kCp437, kSevenBit };
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  CallerTerminalModel(Clears clears, Decodes decodes, bool answers);

  // Takes the door's bytes; what the terminal answers to them.
  std::string Feed(std::string_view bytes);

  const std::string& At(int row, int column) const {
    return cells_[(row - 1) * kColumns + column - 1];
  }
  bool Blank() const;
  // Every glyph shown since the model was made.
  const std::vector<std::string>& shown() const { return shown_; }
  // What the model did not understand, one entry a sequence.
  const std::vector<std::string>& unknown() const { return unknown_; }
  int row() const { return row_ + 1; }
  int column() const { return column_ + 1; }

 private:
  void Put(std::string glyph);
  void Control(char byte, std::string& answers);
  void Csi(std::string_view parameters, char final, std::string& answers);
  void LineFeed();
  void Clear();

  Clears clears_;
  Decodes decodes_;
  bool answers_;
  std::vector<std::string> cells_;
  std::vector<std::string> shown_;
  std::vector<std::string> unknown_;
  int row_ = 0;
  int column_ = 0;
  bool wrapPending_ = false;
  std::string sequence_;   // an escape sequence being read
  std::string character_;  // a UTF-8 character being read
};

}  // namespace sgpt
