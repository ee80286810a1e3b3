#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bulletin_entry.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// The number a rate text of an entry stands for ("2,400" is 2400; the
// commas may stand anywhere, as the door's grouping puts them in a number
// with a sign or a fraction); nothing for a text that is no number.
std::optional<double> RateValue(std::string_view text);

// An entry found in a bulletin: what it shows and where its bytes lie.
struct FoundEntry {
  BulletinListing listing;
  EntryForm form = EntryForm::kPlain;
  // Its bytes are [begin, end): the two line ends that lead it in (when they
  // are there) and its lines with their line ends. Removing them leaves the
  // file as it was before the entry was appended.
  uint64_t begin = 0;
  uint64_t end = 0;
  // The line of its opening rule, counted from 1.
  uint64_t firstLine = 0;
  // A torn entry begins as an entry and breaks off: cut short at the end of
  // the file, or by another entry or text in the middle of a line. Its
  // fields are those of the lines before the break; `lastLine` is the line
  // where it breaks.
  bool torn = false;
  uint64_t lastLine = 0;
};

// Finds the entries of a bulletin file, one after the other, in flat memory
// whatever the file's size: it holds one buffer and the dozen lines an entry
// spans. An entry is known by its layout (the rule lines, the labels and,
// in the ANSI form, the colour sequences), in either form, with CR LF or
// LF-only line ends; values longer than their field and empty values are
// read as the door writes them. Everything else in the file (a SysOp's own
// header, text between entries) is passed over.
class BulletinReader {
 public:
  explicit BulletinReader(ByteSource source);

  // The next entry, whole or torn; nothing at the end of the file.
  std::optional<FoundEntry> Next();

  // A line of the file, its line end left out (CR LF or LF; a lone CR is
  // part of the line). A line longer than any line of an entry keeps only
  // its first bytes and never matches.
  struct Line {
    std::string text;
    uint64_t begin = 0;    // offset of its first byte
    uint64_t textEnd = 0;  // offset of its line end
    uint64_t end = 0;      // offset after its line end
    uint64_t number = 0;
    bool overlong = false;
  };

 private:
  bool Fill(size_t count);
  std::optional<Line> ReadLine();
  bool Refill();
  std::optional<FoundEntry> EntryAt(size_t at, size_t& consumed);
  std::optional<FoundEntry> TornStartAt(size_t at, size_t& consumed);
  uint64_t LeadInBegin(size_t at) const;
  bool IsStart(size_t at) const;
  void Drop(size_t keep);

  ByteSource source_;
  std::vector<char> buffer_;
  size_t bufferBegin_ = 0;
  size_t bufferEnd_ = 0;
  uint64_t offset_ = 0;  // file offset of buffer_[bufferBegin_]
  uint64_t lineNumber_ = 0;
  bool sourceEnded_ = false;
  // The lines being looked at; window_[0] and window_[1] may be the two
  // lines before the current one (for its lead-in), current_ is its index.
  std::deque<Line> window_;
  size_t current_ = 0;
  bool linesEnded_ = false;
  // Where the last whole entry ended: a lead-in never reaches back into it.
  uint64_t lastWholeEnd_ = 0;
  // A torn entry waits for the next entry, whose lead-in may fall within
  // the torn one's last line ends.
  std::optional<FoundEntry> pendingTorn_;
  std::optional<FoundEntry> ready_;
};

}  // namespace sgpt
