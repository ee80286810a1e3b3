/*
 * Builds bulletin files from pieces whose meaning is known beforehand, reads them back and
 * compares. Cases() gives the piece sequences, a test joins each sequence into one file, ReadAll
 * drains a new reader over it, and ExpectFound walks the same pieces to work out where the entries
 * must begin and end. The whole list runs twice, once as built and once with LF-only line ends.
 * Separate tests cover forms and line numbers, an overlong line and the parsing of rate texts.
 */
#include "list/bulletin_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "testing/bulletin_fixtures.h"

namespace sgpt {
namespace {

BulletinListing LongAndEmpty() {
  BulletinListing l;
  l.boardName = std::string(40, 'N');
  l.location = std::string(255, 'L');
  l.sysopName = "  Leading blanks kept";
  l.software = std::string(30, 'S');
  // A hex escape takes in all the hex digits that follow it. The "t" ends the first one here; a
  // letter from a to f in its place would become part of the escape.
  l.hours = "9-5 \x82t\xE9";  // code page 437 letters
  l.comment1 = "";
  // The same byte that draws the line of dashes in kHeader, so this value has to be told from a
  // rule line by its place in the entry.
  l.comment2 = std::string(255, '\xC4');  // a comment that looks like a rule
  l.lowestBaud = "300";
  l.highestBaud = "1,200,000";
  return l;
}

BulletinListing AllEmpty() {
  // The values go in by position, so a change in the order of the struct's members would move the
  // two "0" texts to other fields.
  return BulletinListing{"", "", "", "", "", "", "", "0", "0", "", ""};
}

// Values that hold the labels of their line: only the colours of the ANSI
// form tell where a value ends.
BulletinListing HoldingLabels() {
  BulletinListing l = SampleListing("Owl    Phone Number (Node 1):  555 to 1");
  l.location = "A    Phone Number (Node 2):  B";
  l.phoneNode1 = "    Phone Number (Node 1):  ";
  l.hours = "Baud Rates Supported:  1 to 2";
  return l;
}

// A piece of a bulletin file: text that is no entry, or an entry expected
// back over exactly its bytes.
struct Piece {
  std::string bytes;
  // Empty for plain text, which then only moves the expected offset of what follows.
  std::optional<BulletinListing> listing;
  bool torn = false;
};

Piece Text(std::string bytes) { return {std::move(bytes)}; }
Piece Entry(const BulletinListing& l, bool ansi) {
  return {BulletinEntry(l, ansi), ShownListing(l)};
}
// The first `length` bytes of an entry, as a write cut short leaves them,
// and the board name as much of it as is there.
Piece Torn(const BulletinListing& l, bool ansi, size_t length, std::string name) {
  // Just the board name is filled in, as it is the one field ExpectFound compares for a torn
  // entry.
  BulletinListing shown;
  shown.boardName = std::move(name);
  return {BulletinEntry(l, ansi).substr(0, length), shown, true};
}

std::vector<FoundEntry> ReadAll(const std::string& bytes) {
  BulletinReader reader(BytesIn(bytes, 7));
  std::vector<FoundEntry> found;
  while (std::optional<FoundEntry> entry = reader.Next()) found.push_back(*entry);
  return found;
}

// Four lines that come close to an entry: a line of 79 dashes and a name label, but with an empty
// line between them.
const std::string kHeader = "\xC9\xCD\xCD\xBB  The Night Owl's BBS list  \r\n" +
                            std::string(79, '\xC4') +
                            "\r\n\r\nBBS Name:  not an entry\r\n";

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not see into the unnamed
// namespace. That is why the unnamed namespace is closed before it and opened again after it.
void PrintTo(const BulletinListing& l, std::ostream* os) {
  *os << "{" << l.boardName << "|" << l.phoneNode1 << "|" << l.location << "|"
      << l.phoneNode2 << "|" << l.sysopName << "|" << l.software << "|" << l.hours << "|"
      << l.lowestBaud << "|" << l.highestBaud << "|" << l.comment1 << "|" << l.comment2
      << "}";
}

namespace {

struct Case {
  const char* name;
  std::vector<Piece> pieces;
};

std::vector<Case> Cases() {
  const BulletinListing a = SampleListing("Night Owl"),
                        b = SampleListing("Dusk Till Dawn");
  const std::string plainB = BulletinEntry(b, false);
  const std::string ansiB = BulletinEntry(b, true);
  // One character longer than the 79 dashes in kHeader, and about half as long.
  const std::string dashes80(80, '\xC4'), dashes40(40, '\xC4');
  // A SysOp's editor took the blanks after a label's colon away, or added
  // some.
  auto edited = [](std::string entry, const std::string& from, const std::string& to) {
    // Changes the first match only. The text must be there: a failed find gives npos, and replace
    // then throws std::out_of_range.
    entry.replace(entry.find(from), from.size(), to);
    return entry;
  };
  BulletinListing noPhone = a;
  noPhone.phoneNode1 = "";
  // The number is empty so that a run of blanks follows the label for the search to match. The
  // entry gets 16 bytes shorter while its expected listing stays the same.
  const std::string trimmedLabel =
      edited(BulletinEntry(noPhone, false),
             "Phone Number (Node 1):" + std::string(16, ' '), "Phone Number (Node 1):");
  const std::string blanksAfterLabel =
      edited(BulletinEntry(a, false), "Special Comments:", "Special Comments:   ");
  // Cut lengths count CR LF bytes, lead-in included: a cut at 83 leaves the 4 bytes of two line
  // ends and 79 of the opening rule. The LF-only test converts the pieces after cutting, so the
  // breaks stay at the same places in the text.
  return {
      {"a SysOp's line of 80 dashes at the end, after an empty line",
       {Entry(a, false), Text("\r\n" + dashes80 + "\r\n")}},
      {"a SysOp's closing line of dashes shorter than the rule",
       {Entry(a, false), Text("\r\n" + dashes40 + "\r\n")}},
      {"a SysOp's line of dashes just before an entry",
       {Entry(a, false), Text("\r\n" + dashes40), Entry(b, false)}},
      {"an empty value's trailing blanks taken away, blanks after a label added",
       {{trimmedLabel, ShownListing(noPhone)}, {blanksAfterLabel, ShownListing(a)}}},
      {"plain entries after a SysOp header, with text between and after",
       {Text(kHeader), Entry(a, false), Text("\r\nCall us!\r\n"), Entry(b, false),
        Text("-- end --\r\n")}},
      {"ANSI entries after a SysOp header",
       {Text(kHeader), Entry(a, true), Entry(b, true), Text("\x1B[0m")}},
      {"long values, empty values and a comment of rule characters",
       {Entry(LongAndEmpty(), false), Entry(AllEmpty(), false),
        Entry(LongAndEmpty(), true), Entry(AllEmpty(), true),
        Entry(HoldingLabels(), true)}},
      {"a label within a value's field width",
       {Entry(SampleListing("A    Phone Number (Node 1):  B"), false)}},
      {"an entry whose lead-in lost a line end",
       {Entry(a, false),
        {plainB.substr(2), ShownListing(b)},
        Entry(a, true),
        {ansiB.substr(2), ShownListing(b)}}},
      {"a file that is only text",
       {Text(kHeader), Text("Thanks!\r\n" + std::string(79, '\xC4') + "\r\n")}},
      {"an empty file", {}},
      {"a torn tail in the opening rule", {Entry(a, false), Torn(b, false, 30, "")}},
      {"a torn tail after the opening rule", {Entry(a, false), Torn(b, false, 83, "")}},
      {"a torn tail in the name line", {Entry(a, true), Torn(b, true, 130, "Dusk Till")}},
      {"a torn tail in the comments",
       {Entry(a, false), Torn(b, false, plainB.size() - 100, b.boardName)}},
      {"a tail without its last line end",
       {Entry(a, true), Torn(b, true, ansiB.size() - 2, b.boardName)}},
      {"an ANSI entry cut in its colours and followed by another",
       {Torn(b, true, 12, ""), Entry(a, true)}},
      {"an entry cut in a line and followed by another",
       {Torn(b, false, 200, b.boardName), Entry(a, false),
        Torn(b, true, 300, b.boardName), Entry(a, true)}},
      {"an entry cut at a line end and followed by another",
       {Torn(b, false, plainB.find("Special"), b.boardName), Entry(a, false)}},
      {"an entry cut after its comments label, followed by another",
       {Torn(b, false, plainB.find("Files"), b.boardName), Entry(a, false)}},
  };
}

// Returns void because ASSERT_LT needs it. A failed assertion leaves this function before `found`
// is indexed past its end.
void ExpectFound(const std::string& file, const std::vector<Piece>& pieces) {
  std::vector<FoundEntry> found = ReadAll(file);
  size_t at = 0, next = 0;
  for (const Piece& piece : pieces) {
    const size_t begin = at;
    // Moves on before text is skipped, so text counts too: "\r\nCall us!\r\n" puts the next entry
    // 12 bytes further on.
    at += piece.bytes.size();
    if (!piece.listing) continue;
    ASSERT_LT(next, found.size()) << "missing the entry at " << begin;
    const FoundEntry& entry = found[next++];
    EXPECT_EQ(entry.torn, piece.torn) << "at " << begin;
    EXPECT_EQ(entry.begin, begin);
    EXPECT_EQ(entry.end, at);
    if (piece.torn) {
      EXPECT_EQ(entry.listing.boardName, piece.listing->boardName);
    } else {
      EXPECT_EQ(entry.listing, *piece.listing);
    }
  }
  // Catches surplus entries, such as text taken for an entry.
  EXPECT_EQ(found.size(), next);
}

TEST(BulletinReader, FindsEachEntryOverExactlyItsBytes) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string file;
    for (const Piece& piece : c.pieces) file += piece.bytes;
    ExpectFound(file, c.pieces);
  }
}

TEST(BulletinReader, ReadsLfOnlyFilesAlike) {
  for (Case c : Cases()) {
    SCOPED_TRACE(c.name);
    std::string file;
    // The converted bytes go back into the piece before they are appended, since ExpectFound takes
    // its offsets from the piece sizes. The loop therefore works on its own copy of the case.
    for (Piece& piece : c.pieces) file += piece.bytes = LfOnly(piece.bytes);
    ExpectFound(file, c.pieces);
  }
}

TEST(BulletinReader, TellsTheFormAndTheLines) {
  const std::string file = kHeader + BulletinEntry(SampleListing("A"), true) +
                           BulletinEntry(SampleListing("B"), false);
  std::vector<FoundEntry> found = ReadAll(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].form, EntryForm::kAnsi);
  EXPECT_EQ(found[0].firstLine, 7u);  // header 4 lines, the lead-in 2
  EXPECT_EQ(found[0].lastLine, 15u);
  EXPECT_EQ(found[1].form, EntryForm::kPlain);
  EXPECT_EQ(found[1].firstLine, 18u);
}

TEST(BulletinReader, AnOverlongLineIsNoEntryLine) {
  BulletinListing l = SampleListing("Night Owl");
  std::string file = BulletinEntry(l, false);
  // The second entry starts properly and breaks off at this comment line, so it comes back torn
  // rather than not at all.
  l.comment1 = std::string(5000, 'x');
  file += BulletinEntry(l, false);
  std::vector<FoundEntry> found = ReadAll(file);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_FALSE(found[0].torn);
  EXPECT_TRUE(found[1].torn);
}

TEST(RateValue, ReadsTheDoorsGrouping) {
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"2,400", 2400},
      {"1,200,000", 1200000},
      {"-,240", -240},
      {"240,0.5", 2400.5},
      {"0", 0},
      {"", std::nullopt},
      {"fast", std::nullopt},
      {"2400 bps", std::nullopt}};
  // Comparing optionals keeps "0", which has a value, apart from "", which has none. Exact
  // comparison works because 2400.5 has an exact binary form.
  for (const auto& [text, value] : cases) EXPECT_EQ(RateValue(text), value) << text;
}

}  // namespace
}  // namespace sgpt
