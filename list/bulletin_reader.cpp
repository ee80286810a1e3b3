#include "list/bulletin_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace sgpt {
namespace {

// The longest line of an entry the door can write is well below this (two
// values of at most 255 characters, the labels and the colours).
constexpr size_t kLongestLine = 2048;
constexpr size_t kBufferBytes = 65536;
// The lines an entry spans, with the one after it, which tells a closing
// rule from the opening rule of the next entry.
constexpr size_t kEntryLines = 9;

// The colour sequences of the form an entry is read in.
EntryColours TextOf(EntryForm form) { return ColoursOf(form); }

constexpr EntryForm kForms[] = {EntryForm::kAnsi, EntryForm::kPlain};

std::string Concat(std::string_view a, std::string_view b, std::string_view c = {},
                   std::string_view d = {}) {
  std::string text(a);
  text += b;
  text += c;
  text += d;
  return text;
}

std::string_view RightTrimBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

using Line = BulletinReader::Line;

std::string LeadOf(const EntryColumns& columns, EntryForm form) {
  const EntryColours t = TextOf(form);
  return Concat(t.white, columns.leftLabel, t.green);
}

// The two values of such a line. The separator is looked for from the left
// value's width on, since padding never shortens; a hand-edited line whose
// padding was cut short is still read, and so is one whose trailing blanks
// an editor took away.
std::optional<std::pair<std::string, std::string>> SplitColumns(
    const Line& line, const EntryColumns& columns, EntryForm form) {
  if (line.overlong) return std::nullopt;
  const EntryColours t = TextOf(form);
  const std::string lead = LeadOf(columns, form);
  std::string_view text = line.text;
  if (!text.starts_with(lead)) return std::nullopt;
  std::string_view rest = text.substr(lead.size());
  const std::string separator = Concat(kColumnGap, t.white, columns.rightLabel, t.green);
  size_t at = rest.find(separator, columns.width);
  if (at == std::string_view::npos) at = rest.find(separator);
  if (at != std::string_view::npos) {
    return std::pair(std::string(RightTrimBlanks(rest.substr(0, at))),
                     std::string(RightTrimBlanks(rest.substr(at + separator.size()))));
  }
  const std::string_view bare = RightTrimBlanks(separator);
  const std::string_view trimmed = RightTrimBlanks(rest);
  if (!trimmed.ends_with(bare)) return std::nullopt;
  return std::pair(
      std::string(RightTrimBlanks(trimmed.substr(0, trimmed.size() - bare.size()))),
      std::string());
}

bool IsRule(const Line& line, EntryForm form) {
  const EntryColours t = TextOf(form);
  return !line.overlong && line.text.size() == t.blue.size() + EntryRule().size() &&
         line.text.starts_with(t.blue) && line.text.ends_with(EntryRule());
}

// Whether a line could be the first bytes of a line that begins with `lead`:
// what a write cut short leaves.
bool CouldStart(const Line& line, std::string_view lead) {
  std::string_view text = line.text;
  return !text.empty() && !line.overlong &&
         (text.starts_with(lead) || std::string_view(lead).starts_with(text));
}

std::string RuleOf(EntryForm form) { return Concat(TextOf(form).blue, EntryRule()); }

bool IsRulePrefix(const Line& line, EntryForm form) {
  return CouldStart(line, RuleOf(form)) && line.text.size() < RuleOf(form).size();
}

// The fixed text each line of an entry begins with, by its place (0 is the
// opening rule).
std::string LeadOfPlace(size_t place, EntryForm form) {
  const EntryColours t = TextOf(form);
  switch (place) {
    case 0:
    case 8:
      return RuleOf(form);
    case 1:
      return LeadOf(kNameLine, form);
    case 2:
      return LeadOf(kLocationLine, form);
    case 3:
      return LeadOf(kSysopLine, form);
    case 4:
      return LeadOf(kHoursLine, form);
    case 5:
      return Concat(t.white, kCommentsLabel);
    default:
      return std::string(t.green);
  }
}

bool ReadNameLine(const Line& line, EntryForm form, BulletinListing& listing) {
  auto values = SplitColumns(line, kNameLine, form);
  if (!values) return false;
  listing.boardName = std::move(values->first);
  listing.phoneNode1 = std::move(values->second);
  return true;
}

// Reads the line at `place` (2 to 8) of an entry into `listing`; false when
// it is not that line.
bool ReadPlace(size_t place, const Line& line, EntryForm form, BulletinListing& l) {
  if (line.overlong) return false;
  const EntryColours t = TextOf(form);
  switch (place) {
    case 2:
    case 3: {
      auto values = SplitColumns(line, place == 2 ? kLocationLine : kSysopLine, form);
      if (!values) return false;
      (place == 2 ? l.location : l.sysopName) = std::move(values->first);
      (place == 2 ? l.phoneNode2 : l.software) = std::move(values->second);
      return true;
    }
    case 4: {
      auto values = SplitColumns(line, kHoursLine, form);
      if (!values) return false;
      const std::string& rates = values->second;
      const size_t to = rates.find(kRatesBetween);
      if (to == std::string::npos) return false;
      l.hours = std::move(values->first);
      l.lowestBaud = rates.substr(0, to);
      l.highestBaud = rates.substr(to + kRatesBetween.size());
      return true;
    }
    case 5:
      return RightTrimBlanks(line.text) == Concat(t.white, kCommentsLabel);
    case 6:
    case 7:
      if (!line.text.starts_with(t.green)) return false;
      (place == 6 ? l.comment1 : l.comment2) = line.text.substr(t.green.size());
      return true;
    case 8:
      return IsRule(line, form);
    default:
      return false;
  }
}

}  // namespace

std::optional<double> RateValue(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ',') digits += c;
  }
  if (digits.empty()) return std::nullopt;
  double value = 0;
  const char* end = digits.data() + digits.size();
  auto result = std::from_chars(digits.data(), end, value);
  if (result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

BulletinReader::BulletinReader(ByteSource source)
    : source_(std::move(source)), buffer_(kBufferBytes) {}

bool BulletinReader::Refill() {
  if (sourceEnded_) return false;
  bufferBegin_ = 0;
  bufferEnd_ = source_(std::span<char>(buffer_));
  if (bufferEnd_ == 0) sourceEnded_ = true;
  return bufferEnd_ > 0;
}

std::optional<BulletinReader::Line> BulletinReader::ReadLine() {
  Line line;
  line.begin = offset_;
  bool any = false;
  bool terminated = false;
  char lastByte = 0;
  while (!terminated) {
    if (bufferBegin_ == bufferEnd_ && !Refill()) break;
    any = true;
    const char* start = buffer_.data() + bufferBegin_;
    const size_t available = bufferEnd_ - bufferBegin_;
    const void* newline = std::memchr(start, '\n', available);
    const size_t take =
        newline ? static_cast<size_t>(static_cast<const char*>(newline) - start)
                : available;
    if (take > 0) {
      lastByte = start[take - 1];
      const size_t room = kLongestLine + 1 - std::min(line.text.size(), kLongestLine + 1);
      line.text.append(start, std::min(take, room));
    }
    terminated = newline != nullptr;
    bufferBegin_ += take + (terminated ? 1 : 0);
    offset_ += take + (terminated ? 1 : 0);
  }
  if (!any) return std::nullopt;
  line.number = ++lineNumber_;
  line.end = offset_;
  line.textEnd = offset_;
  if (terminated) {
    line.textEnd = offset_ - 1;
    if (lastByte == '\r') {
      --line.textEnd;
      if (line.text.size() <= kLongestLine) line.text.pop_back();
    }
  }
  if (line.text.size() > kLongestLine) {
    line.overlong = true;
    line.text.resize(kLongestLine);
  }
  return line;
}

bool BulletinReader::Fill(size_t count) {
  while (window_.size() < count && !linesEnded_) {
    std::optional<Line> line = ReadLine();
    if (!line) {
      linesEnded_ = true;
      break;
    }
    window_.push_back(std::move(*line));
  }
  return window_.size() >= count;
}

void BulletinReader::Drop(size_t keep) {
  while (current_ > keep) {
    window_.pop_front();
    --current_;
  }
}

// An entry is led in by two line ends: the one that ends the line before an
// empty line, and the empty line's own. Without them (a hand-edited file),
// the entry begins at its rule.
uint64_t BulletinReader::LeadInBegin(size_t at) const {
  uint64_t begin = window_[at].begin;
  if (at >= 2 && window_[at - 1].text.empty() && !window_[at - 1].overlong) {
    begin = window_[at - 2].textEnd;
  }
  return std::max(begin, lastWholeEnd_);
}

bool BulletinReader::IsStart(size_t at) const {
  if (at + 1 >= window_.size()) return false;
  BulletinListing ignored;
  for (EntryForm form : kForms) {
    if (IsRule(window_[at], form) && ReadNameLine(window_[at + 1], form, ignored)) {
      return true;
    }
  }
  return false;
}

std::optional<FoundEntry> BulletinReader::EntryAt(size_t at, size_t& consumed) {
  for (EntryForm form : kForms) {
    FoundEntry entry;
    if (!IsRule(window_[at], form) || at + 1 >= window_.size() ||
        !ReadNameLine(window_[at + 1], form, entry.listing)) {
      continue;
    }
    entry.form = form;
    entry.begin = LeadInBegin(at);
    entry.firstLine = window_[at].number;
    for (size_t place = 2; place < kEntryLines; ++place) {
      const size_t i = at + place;
      if (i >= window_.size()) {
        entry.torn = true;
        entry.end = window_[i - 1].end;
        entry.lastLine = window_[i - 1].number;
        consumed = place;
        return entry;
      }
      const Line& line = window_[i];
      // The opening of another entry ends this one wherever it comes: a
      // plain comment line could otherwise take its rule.
      const bool nextEntry = IsStart(i);
      if (nextEntry || !ReadPlace(place, line, form, entry.listing)) {
        entry.torn = true;
        // A line that begins as the one due is this entry's, cut short;
        // any other belongs to what follows.
        const bool cutShort = !nextEntry && CouldStart(line, LeadOfPlace(place, form));
        entry.end = cutShort ? line.textEnd : line.begin;
        entry.lastLine = cutShort ? line.number : line.number - 1;
        consumed = cutShort ? place + 1 : place;
        return entry;
      }
    }
    const Line& closing = window_[at + kEntryLines - 1];
    entry.end = closing.end;
    entry.lastLine = closing.number;
    // A closing rule without its line end is the end of a write cut short.
    entry.torn = closing.end == closing.textEnd;
    consumed = kEntryLines;
    return entry;
  }
  return std::nullopt;
}

// The first bytes of an entry that broke off before its name line was whole:
// a rule, or the start of one, after the lead-in, at the end of the file or
// followed by the lead-in of the next entry. A plain rule cut short could be
// a SysOp's own line of dashes, so it counts only at the end of the file.
std::optional<FoundEntry> BulletinReader::TornStartAt(size_t at, size_t& consumed) {
  if (at < 2 || !window_[at - 1].text.empty() || window_[at - 1].overlong) {
    return std::nullopt;
  }
  auto nextLeadInThenStart = [this](size_t i) {
    if (i + 1 >= window_.size() || !window_[i].text.empty()) return false;
    const Line& next = window_[i + 1];
    return IsRule(next, EntryForm::kAnsi) || IsRule(next, EntryForm::kPlain) ||
           IsRulePrefix(next, EntryForm::kAnsi);
  };
  const Line& line = window_[at];
  const bool last = at + 1 >= window_.size();
  for (EntryForm form : kForms) {
    FoundEntry entry;
    entry.form = form;
    entry.torn = true;
    entry.begin = LeadInBegin(at);
    entry.firstLine = line.number;
    entry.lastLine = line.number;
    entry.end = line.textEnd;
    consumed = 1;
    if (IsRule(line, form)) {
      if (last) {
        entry.end = line.end;
        return entry;
      }
      const Line& name = window_[at + 1];
      const std::string lead = LeadOf(kNameLine, form);
      const bool nameLast = at + 2 >= window_.size();
      if (CouldStart(name, lead) && (nameLast || nextLeadInThenStart(at + 2))) {
        if (name.text.starts_with(lead)) {
          entry.listing.boardName =
              RightTrimBlanks(std::string_view(name.text).substr(lead.size()));
        }
        entry.end = nameLast ? name.end : name.textEnd;
        entry.lastLine = name.number;
        consumed = 2;
        return entry;
      }
    } else if (IsRulePrefix(line, form)) {
      if (last && line.end == line.textEnd) return entry;
      if (form == EntryForm::kAnsi && nextLeadInThenStart(at + 1)) return entry;
    }
  }
  consumed = 0;
  return std::nullopt;
}

std::optional<FoundEntry> BulletinReader::Next() {
  while (true) {
    if (ready_) return std::exchange(ready_, std::nullopt);
    Fill(current_ + kEntryLines + 2);
    if (current_ >= window_.size()) return std::exchange(pendingTorn_, std::nullopt);
    size_t consumed = 0;
    std::optional<FoundEntry> entry = EntryAt(current_, consumed);
    if (!entry) entry = TornStartAt(current_, consumed);
    if (!entry) {
      ++current_;
      Drop(2);
      continue;
    }
    current_ += consumed;
    Drop(2);
    if (!entry->torn) lastWholeEnd_ = entry->end;
    if (pendingTorn_) {
      pendingTorn_->end = std::min(pendingTorn_->end, entry->begin);
      std::optional<FoundEntry> torn = std::exchange(pendingTorn_, std::nullopt);
      (entry->torn ? pendingTorn_ : ready_) = std::move(entry);
      return torn;
    }
    if (entry->torn) {
      pendingTorn_ = std::move(entry);
      continue;
    }
    return entry;
  }
}

}  // namespace sgpt
