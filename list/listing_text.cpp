/*
 * Turns paired listings into table lines, JSON objects, titles and check findings, and matches
 * them against a search text. Listing fields stay in code page 437, one byte to a character, while
 * they are searched, measured and cut, and become UTF-8 as they go into the output. A search text
 * goes the other way, through Cp437FromUtf8, before ListingHolds compares it. ListingTable settles
 * its column widths in the constructor; Header and Row both go through Line, which keeps their
 * columns aligned.
 */
#include "list/listing_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "platform/term/code_page_437.h"

namespace sgpt {
namespace {

// Three bytes reach up to U+FFFF, enough for code page 437: U+2588 becomes E2 96 88.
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
  // The lead byte's top bits give the length. A stray continuation byte or the lead of a four-byte
  // sequence gives 0 and is refused.
  size_t length = first < 0x80 ? 1 : (first >> 5) == 6 ? 2 : (first >> 4) == 14 ? 3 : 0;
  if (length == 0 || at + length > text.size()) return std::nullopt;
  char32_t c = length == 1 ? first : length == 2 ? (first & 0x1F) : (first & 0x0F);
  for (size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // Refuses overlong forms: C0 AF would decode to 0x2F, which fits in one byte. `at` moves on only
  // after this test, so a failure leaves it at the bad sequence.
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

// Compares byte by byte with both sides folded, so neither string is copied. An empty `text` is
// found in any field but an empty one, where the match position equals the end.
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

// The torn test comes first because a torn entry is never paired, and would otherwise be noted as
// in one file only.
std::string Note(const ListedEntry& entry, bool twoFiles) {
  if (entry.torn()) return "torn";
  if (!twoFiles) return "";
  if (!entry.plain) return "ANSI only";
  if (!entry.ansi) return "plain only";
  return "";
}

// The door's field widths, the number's and the note's.
constexpr size_t kNaturalWidths[] = {5, 25, 20, 14, 20, 20, 17, 10};
constexpr size_t kColumns = std::size(kNaturalWidths);
constexpr size_t kGap = 2;
constexpr size_t kNarrowest = 3;

void AppendJsonString(std::string& out, std::string_view utf8) {
  out += '"';
  for (char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast in the test above matters where char is signed: bytes of a UTF-8 sequence would
      // be negative and get escaped here instead of passing through whole.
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
  const std::optional<double> value = RateValue(text);
  if (!value) {
    out += "null";
    return;
  }
  char buffer[64];
  // to_chars ignores the locale, so the decimal sign stays the point JSON requires, and it writes
  // the shortest form that reads back as the same double.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, *value);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string Utf8FromCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) AppendUtf8(out, Cp437ToUnicode(static_cast<uint8_t>(c)));
  return out;
}

std::optional<std::string> Cp437FromUtf8(std::string_view text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const std::optional<char32_t> c = NextUtf8(text, at);
    if (!c) return std::nullopt;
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

// Covers fields the table does not show, such as the hours, the second phone and the comments. A
// match must lie within one field, and the rates are compared as text.
bool ListingHolds(const BulletinListing& listing, std::string_view text) {
  const BulletinListing& l = listing;
  const std::string* fields[] = {
      &l.boardName, &l.location, &l.hours,    &l.phoneNode1, &l.phoneNode2, &l.sysopName,
      &l.comment1,  &l.comment2, &l.software, &l.lowestBaud, &l.highestBaud};
  return std::any_of(std::begin(fields), std::end(fields),
                     [&](const std::string* field) { return HoldsFolded(*field, text); });
}

ListingTable::ListingTable(std::optional<int> width, bool twoFiles)
    : widths_(std::begin(kNaturalWidths), std::end(kNaturalWidths)),
      cut_(width.has_value()),
      twoFiles_(twoFiles) {
  if (!width) return;
  // Seven gaps of 2 and widths adding up to 131 make 145, so a width of 145 or more keeps the
  // natural columns.
  size_t natural = kGap * (kColumns - 1);
  for (size_t w : kNaturalWidths) natural += w;
  // A negative width would become a huge size_t and pass for a very wide terminal.
  const size_t total = static_cast<size_t>(std::max(*width, 0));
  if (natural <= total) return;
  // The number and the note keep their widths; the six columns of values
  // share what is left in the measure of their natural widths.
  const size_t fixed =
      kNaturalWidths[0] + kNaturalWidths[kColumns - 1] + kGap * (kColumns - 1);
  const size_t shared = total > fixed ? total - fixed : 0;
  const size_t naturalShared = natural - fixed;
  for (size_t i = 1; i + 1 < kColumns; ++i) {
    // Multiplying before dividing keeps the integer division from giving 0. At width 80, 51 of the
    // natural 116 are shared, so the board name gets 25 * 51 / 116 = 10. Rounding down keeps the
    // line within the width, except below 47, where the minimum of 3 for six columns plus the
    // fixed 29 still makes 47.
    widths_[i] = std::max(kNarrowest, kNaturalWidths[i] * shared / naturalShared);
  }
}

// Cells are matched to `widths_` by position, so Header and Row must pass theirs in the order of
// kNaturalWidths, and no more of them than it has.
std::string ListingTable::Line(const std::vector<std::string>& cells) const {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    std::string cell = cells[i];
    const size_t width = widths_[i];
    bool cutHere = false;
    if (cut_ && cell.size() > width) {
      // Leaves one column for the ellipsis. The cut comes before the conversion, while a byte is
      // still a character; cutting UTF-8 could split one. No width is below 3, so the subtraction
      // cannot wrap.
      cell.resize(width - 1);
      cutHere = true;
    }
    // The number is aligned to the right, the other cells to the left.
    if (i == 0) cell.insert(0, width > cell.size() ? width - cell.size() : 0, ' ');
    std::string text = Utf8FromCp437(cell);
    if (cutHere) text += "\xE2\x80\xA6";  // …
    // Counts columns, not bytes: the ellipsis is three bytes in `text` but one on the screen.
    const size_t shown = cell.size() + (cutHere ? 1 : 0);
    if (i + 1 < cells.size()) {
      // Without cutting, a value may be longer than its column; the test keeps the unsigned
      // difference from wrapping, and the gap still separates it from the next cell.
      text.append(width > shown ? width - shown : 0, ' ');
      text.append(kGap, ' ');
    }
    line += text;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string ListingTable::Header() const {
  return Line({"No.", "BBS Name", "Location", "Phone (Node 1)", "SysOp", "Software",
               "Baud Rates", "Note"});
}

std::string ListingTable::Row(const ListedEntry& entry) const {
  const BulletinListing& l = entry.listing();
  return Line({std::to_string(entry.number), l.boardName, l.location, l.phoneNode1,
               l.sysopName, l.software, RatesText(l), Note(entry, twoFiles_)});
}

// When both files hold the listing, its fields are taken from the ANSI entry; pairing requires
// them to be equal, so nothing is lost.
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
  // Pointers spare copying the entries; below, `*found` is the optional and `**found` the entry in
  // it.
  const std::pair<const std::optional<FoundEntry>*, const std::string*> files[] = {
      {&entry.ansi, &names.ansi}, {&entry.plain, &names.plain}};
  for (const auto& [found, name] : files) {
    if (*found && (*found)->torn) {
      findings.push_back(title + ": torn in " + Utf8FromCp437(*name) + ", " +
                         lines(**found));
    }
  }
  // A torn entry stands alone in the pairing, so its absence from the other file tells nothing,
  // and a file not in use cannot lack a listing.
  if (entry.torn() || names.ansi.empty() || names.plain.empty()) return findings;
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
