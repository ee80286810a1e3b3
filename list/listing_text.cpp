/*
 * Turns listings kept as code page 437 text into UTF-8 for a terminal or a JSON reader, and
 * matches search text against them. Widths are counted on the code page 437 bytes, one byte to a
 * place, and conversion comes only as a line is written, since a character may take up to three
 * bytes in UTF-8. A ListingTable fixes its columns once, in the constructor; Header and Row then
 * pass their cells through the same Line, so titles and values stand under each other. The JSON,
 * the title and the check findings are built straight from the entry, without the table.
 */
#include "list/listing_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/term/code_page_437.h"

namespace sgpt {
namespace {

// Writes at most three bytes, enough for characters up to U+FFFF, which covers code page 437.
// U+00E9 becomes C3 A9.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text, or nothing for a malformed sequence.
std::optional<char32_t> NextUtf8(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(at);
  // A continuation byte or the lead of a four-byte sequence gets length 0 and is refused. The
  // caller must pass `at` inside the text; it moves only on success.
  size_t length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? first : length == 2 ? (first & 0x1F) : (first & 0x0F);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // A value that would have fitted a shorter sequence is malformed: C0 80 decodes to 0, below
  // 0x80, and is refused.
  const char32_t smallest = length == 1 ? 0 : length == 2 ? 0x80 : 0x800;
  if (c < smallest) return std::nullopt;
  at += length;
  return c;
}

// Upper-case letters to lower case, the accented ones of code page 437 too.
unsigned char FoldCase(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + ('a' - 'A'));
  struct Pair {
    unsigned char upper, lower;
  };
  static constexpr Pair kPairs[] = {{0x80, 0x87}, {0x9A, 0x81}, {0x90, 0x82},
                                    {0x8E, 0x84}, {0x8F, 0x86}, {0x92, 0x91},
                                    {0x99, 0x94}, {0xA5, 0xA4}};
  for (const Pair& pair : kPairs) {
    if (c == pair.upper) return pair.lower;
  }
  return c;
}

// Both sides are folded, so neither needs preparing. An empty `text` is found in a field that has
// characters, but not in an empty field, where begin and end are the same.
bool HoldsFolded(std::string_view field, std::string_view text) {
  return std::search(field.begin(), field.end(), text.begin(), text.end(),
                     [](char a, char b) {
                       return FoldCase(static_cast<unsigned char>(a)) ==
                              FoldCase(static_cast<unsigned char>(b));
                     }) != field.end();
}

std::string RatesText(const BulletinListing& l) {
  if (l.lowestBaud.empty() && l.highestBaud.empty()) return "";
  return l.lowestBaud + " to " + l.highestBaud;
}

}  // namespace

std::string ListingNote(const ListedEntry& entry, bool twoFiles) {
  // Torn comes first, so a torn entry found in one file only is noted as torn, and is so noted
  // with one file in use too.
  if (entry.torn()) return "torn";
  if (!twoFiles) return "";
  if (!entry.plain) return "ANSI only";
  if (!entry.ansi) return "plain only";
  return "";
}

std::string RateNumber(std::string_view text) {
  const std::optional<double> value = RateValue(text);
  if (!value) return "";
  // The shortest form of a double takes at most 24 characters, so the buffer cannot run out.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
  return std::string(buffer, result.ptr);
}

namespace {

// The columns by field, in the order of the cells of a row.
enum Field { kNumber, kName, kLocation, kPhone, kSysop, kSoftware, kRates, kNote };
// The door's field widths, the number's and the note's.
constexpr size_t kNaturalWidths[] = {5, 25, 20, 14, 20, 20, 17, 10};
constexpr size_t kGap = 2;
// Three places still show two characters and the "…".
constexpr size_t kNarrowest = 3;
// Where a width calls for a fitted table, these are kept whole: the number,
// the name, the phone and the rates (as wide as "19,200 to 115,200" and one
// more) and the note; 80 columns in all.
constexpr ListingTable::Column kWhole[] = {
    {kNumber, 5}, {kName, 25}, {kPhone, 14}, {kRates, 18}, {kNote, 10}};
// Five columns have four gaps between them: 72 + 8 = 80. Must be changed together with kWhole.
constexpr size_t kWholeWidth = 5 + 25 + 14 + 18 + 10 + 4 * kGap;
// The others, after the rates on the same line where at least this much is
// left for them, else on a line of their own under the name.
constexpr ListingTable::Column kOthers[] = {
    {kLocation, 20}, {kSysop, 20}, {kSoftware, 20}};
constexpr size_t kOthersNarrowest = 8;
// The number column and its gap, 7 places, so the second line starts where the name does.
constexpr size_t kOthersIndent = 5 + kGap;

// The test for no columns keeps the unsigned `size() - 1` from wrapping. kOthers measures 60 + 2 *
// 2 = 64.
size_t WidthOf(const std::vector<ListingTable::Column>& columns) {
  size_t width = columns.empty() ? 0 : kGap * (columns.size() - 1);
  for (const ListingTable::Column& column : columns) width += column.width;
  return width;
}

// Narrows the columns but the number and the note, in the measure of their
// widths, until the line fits `total` (each at least kNarrowest).
void Narrow(std::vector<ListingTable::Column>& columns, size_t total) {
  // Columns are never widened: a line that already fits is left as it is.
  const size_t natural = WidthOf(columns);
  if (natural <= total) return;
  size_t fixed = kGap * (columns.size() - 1), shared = 0;
  for (const ListingTable::Column& column : columns) {
    if (column.field == kNumber || column.field == kNote) {
      fixed += column.width;
    } else {
      shared += column.width;
    }
  }
  const size_t room = total > fixed ? total - fixed : 0;
  for (ListingTable::Column& column : columns) {
    if (column.field == kNumber || column.field == kNote) continue;
    // Multiplies before dividing, as the whole-number quotient alone would be 0. For kWhole in 60
    // places, 23 are fixed and 37 are shared out over 57: the name gets 25 * 37 / 57 = 16, the
    // phone 9, the rates 11. Rounding down keeps the sum within the room; only kNarrowest can take
    // it past.
    column.width = std::max(kNarrowest, column.width * room / shared);
  }
}

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      // The cast matters: where char is signed, the bytes of a UTF-8 sequence are negative and
      // would be escaped as controls.
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      static constexpr char kHex[] = "0123456789abcdef";
      out += "\\u00";
      out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
    } else {
      out += c;
    }
  }
  out += '"';
}

void AppendJsonRate(std::string& out, std::string_view text) {
  const std::string number = RateNumber(text);
  out += number.empty() ? "null" : number;
}

}  // namespace

std::string Utf8FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // The cast keeps bytes from 0x80 up from turning negative where char is signed.
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::optional<std::string> Cp437FromUtf8(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> c = NextUtf8(text, at);
    if (!c) return std::nullopt;
    // ASCII has the same codes in code page 437, so only higher characters are looked up. One that
    // is not found fails the whole text, rather than being dropped and changing what is searched
    // for.
    if (*c < 0x80) {
      out += static_cast<char>(*c);
    } else if (std::optional<uint8_t> byte = UnicodeToCp437High(*c)) {
      out += static_cast<char>(*byte);
    } else {
      return std::nullopt;
    }
  }
  return out;
}

bool ListingHolds(const BulletinListing& listing, std::string_view text) {
  const BulletinListing& l = listing;
  // The rates are searched as they are written in the listing, so "2,400" is matched with its
  // comma.
  const std::string* fields[] = {
      &l.boardName, &l.location, &l.hours,    &l.phoneNode1, &l.phoneNode2, &l.sysopName,
      &l.comment1,  &l.comment2, &l.software, &l.lowestBaud, &l.highestBaud};
  return std::any_of(std::begin(fields), std::end(fields),
                     [&](const std::string* field) { return HoldsFolded(*field, text); });
}

// Picks one of three layouts: from 145 columns on, or without a width, the natural one; from 110
// to 144 one line with the others narrowed; below 110 two lines. A negative width counts as 0.
ListingTable::ListingTable(std::optional<int> width, bool twoFiles)
    : cut_(width.has_value()),
      width_(width ? static_cast<size_t>(std::max(*width, 0)) : 0),
      twoFiles_(twoFiles) {
  std::vector<Column> natural;
  // The index doubles as the Field value, so kNaturalWidths must keep the order of that enum. The
  // widths come to 131 and seven gaps to 14, 145 in all.
  for (size_t i = 0; i < std::size(kNaturalWidths); ++i) {
    natural.push_back({static_cast<int>(i), kNaturalWidths[i]});
  }
  const size_t total = width_;
  if (!width || WidthOf(natural) <= total) {
    lines_ = {{0, natural}};
    return;
  }
  std::vector<Column> first(std::begin(kWhole), std::end(kWhole));
  std::vector<Column> others(std::begin(kOthers), std::end(kOthers));
  // Compares before subtracting, since the unsigned difference would wrap on a narrow terminal.
  const size_t othersRoom = total > kWholeWidth + kGap ? total - kWholeWidth - kGap : 0;
  // Three columns of 8 and two gaps need 28 places, which are left from 82 + 28 = 110 columns on.
  // There each of the others is narrowed to 20 * 24 / 60 = 8.
  if (othersRoom >= others.size() * kOthersNarrowest + (others.size() - 1) * kGap) {
    Narrow(others, othersRoom);
    // Goes in before the last column, so the note stays at the end of the line.
    first.insert(first.end() - 1, others.begin(), others.end());
    lines_ = {{0, first}};
    return;
  }
  // From 80 columns on this changes nothing; below that the name, phone and rates give way.
  Narrow(first, total);
  Narrow(others, total > kOthersIndent ? total - kOthersIndent : 0);
  lines_ = {{0, first}, {kOthersIndent, others}};
}

// `cells` must have a value for each Field, in that order and in code page 437. Each layout line
// ends with a line end, so a row may hold two.
std::string ListingTable::Line(const std::vector<std::string>& cells) const {
  std::string text;
  for (const auto& layout : lines_) {
    const size_t indent = layout.first;
    const std::vector<Column>& columns = layout.second;
    // How much of each value is shown: all of it, pushing the columns after
    // it to the right, as long as the line fits; else the values longer
    // than their columns are cut, the longest overflow first.
    std::vector<size_t> shown;
    for (const Column& column : columns) shown.push_back(cells[column.field].size());
    // The line ends at its last value that is not empty; padding after that does not count, as it
    // is stripped below.
    auto needed = [&] {
      size_t at = indent, end = indent;
      for (size_t i = 0; i < columns.size(); ++i) {
        if (shown[i] > 0) end = at + shown[i];
        at += std::max(shown[i], columns[i].width) + kGap;
      }
      return end;
    };
    // Takes one character a pass from the value furthest over its column, the leftmost on a tie.
    // At width 80, a 30-character name before a "plain only" note needs 85 places and is cut to
    // 25; with no note it stays whole.
    while (cut_ && needed() > width_) {
      size_t longest = columns.size(), most = 0;
      for (size_t i = 0; i < columns.size(); ++i) {
        if (shown[i] > columns[i].width && shown[i] - columns[i].width > most) {
          most = shown[i] - columns[i].width;
          longest = i;
        }
      }
      // Nothing is over its column any more, so the line stays too long rather than cutting below
      // the column widths; without this the loop would not end.
      if (longest == columns.size()) break;
      --shown[longest];
    }
    std::string line(indent, ' ');
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string& cell = cells[columns[i].field];
      const size_t width = columns[i].width;
      // The number is padded in front, to stand right-aligned; the other columns are padded after
      // their value.
      if (columns[i].field == kNumber && width > shown[i])
        line.append(width - shown[i], ' ');
      if (shown[i] < cell.size()) {
        // The mark takes the last shown place: 25 places hold 24 characters and "…". It is added
        // after conversion because it is UTF-8 already.
        line += Utf8FromCp437(cell.substr(0, shown[i] > 0 ? shown[i] - 1 : 0));
        line += "\xE2\x80\xA6";  // …
      } else {
        line += Utf8FromCp437(cell);
      }
      if (i + 1 < columns.size()) {
        if (columns[i].field != kNumber && width > shown[i])
          line.append(width - shown[i], ' ');
        line.append(kGap, ' ');
      }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  return text;
}

std::string ListingTable::Header() const {
  return Line({"No.", "BBS Name", "Location", "Phone (Node 1)", "SysOp", "Software",
               "Baud Rates", "Note"});
}

// The cells must follow the order of Field, as in Header. `probe` is converted along with the
// note, so it too must be code page 437.
std::string ListingTable::Row(const ListedEntry& entry, std::string_view probe) const {
  const BulletinListing& l = entry.listing();
  std::string note = ListingNote(entry, twoFiles_);
  if (!note.empty() && !probe.empty()) note += ", ";
  note += probe;
  return Line({std::to_string(entry.number), l.boardName, l.location, l.phoneNode1,
               l.sysopName, l.software, RatesText(l), note});
}

std::string ListingJson(const ListedEntry& entry) {
  const BulletinListing& l = entry.listing();
  std::string out = "{\"number\": " + std::to_string(entry.number) + ", \"files\": [";
  if (entry.ansi) out += "\"ansi\"";
  if (entry.ansi && entry.plain) out += ", ";
  if (entry.plain) out += "\"plain\"";
  out += "], \"torn\": ";
  out += entry.torn() ? "true" : "false";
  const std::pair<const char*, const std::string*> texts[] = {
      {"boardName", &l.boardName},   {"location", &l.location},
      {"hours", &l.hours},           {"phoneNode1", &l.phoneNode1},
      {"phoneNode2", &l.phoneNode2}, {"sysopName", &l.sysopName},
      {"comment1", &l.comment1},     {"comment2", &l.comment2},
      {"software", &l.software}};
  for (const auto& [name, value] : texts) {
    // The comma can go before every name because number, files and torn are already written.
    out += ", \"";
    out += name;
    out += "\": ";
    AppendJsonString(out, Utf8FromCp437(*value));
  }
  out += ", \"lowestBaud\": ";
  AppendJsonRate(out, l.lowestBaud);
  out += ", \"highestBaud\": ";
  AppendJsonRate(out, l.highestBaud);
  out += "}";
  return out;
}

std::string ListingTitle(const ListedEntry& entry) {
  return "entry " + std::to_string(entry.number) + " (" +
         Utf8FromCp437(entry.listing().boardName) + ")";
}

std::vector<std::string> CheckFindings(const ListedEntry& entry,
                                       const BulletinNames& names) {
  std::vector<std::string> findings;
  const std::string title = ListingTitle(entry);
  auto lines = [](const FoundEntry& found) {
    return found.firstLine == found.lastLine
               ? "line " + std::to_string(found.firstLine)
               : "lines " + std::to_string(found.firstLine) + " to " +
                     std::to_string(found.lastLine);
  };
  const std::pair<const std::optional<FoundEntry>*, const std::string*> files[] = {
      {&entry.ansi, &names.ansi}, {&entry.plain, &names.plain}};
  // Each file is looked at by itself, so an entry torn in both gives two findings.
  for (const auto& [found, name] : files) {
    if (*found && (*found)->torn) {
      findings.push_back(title + ": torn in " + Utf8FromCp437(*name) + ", " +
                         lines(**found));
    }
  }
  // A torn entry is not also reported as missing from a file, and with one file in use there is
  // nothing to compare.
  if (entry.torn() || names.ansi.empty() || names.plain.empty()) return findings;
  // Relies on an entry being in at least one file: without a plain copy, the ANSI one is read
  // unchecked.
  if (!entry.plain) {
    findings.push_back(title + ": in " + Utf8FromCp437(names.ansi) + " (" +
                       lines(*entry.ansi) + "), not in " + Utf8FromCp437(names.plain));
  } else if (!entry.ansi) {
    findings.push_back(title + ": in " + Utf8FromCp437(names.plain) + " (" +
                       lines(*entry.plain) + "), not in " + Utf8FromCp437(names.ansi));
  }
  return findings;
}

}  // namespace sgpt
