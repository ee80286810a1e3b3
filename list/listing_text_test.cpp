/*
 * Compares the text forms of a listing with strings written out in full: code page 437 to UTF-8
 * and back, the search, the table with and without a terminal width, the JSON object and the
 * findings of the check. The tests build their input with one helper that puts the same found
 * entry on the ANSI side, the plain side or both, and then change single fields where a case needs
 * a longer value. A changed column width, JSON key or wording therefore fails here.
 */
#include "list/listing_text.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace sgpt {
namespace {

// The same found entry is copied to each side asked for, so the sides differ only where a test
// changes one afterwards. The values are awkward on purpose: bytes above 0x7F, quotes and a
// backslash, a rate with a comma and a rate that is no number.
ListedEntry Entry(int number, bool ansi, bool plain, bool torn = false) {
  FoundEntry found;
  BulletinListing& l = found.listing;
  l.boardName = "Caf\x82 \x8E\xAF";  // Café Ä»
  l.location = "Eastvale, ST";
  l.phoneNode1 = "555-0100";
  l.sysopName = "Sam \"Q\" Sysop\\";
  l.software = "Wildcat";
  l.hours = "24 hours";
  l.lowestBaud = "2,400";
  l.highestBaud = "fast";
  l.comment1 = "\x1B[2J";  // an escape sequence typed into a file by hand
  found.torn = torn;
  found.firstLine = 3;
  found.lastLine = 11;
  ListedEntry entry{.number = number};
  if (ansi) entry.ansi = found;
  if (plain) entry.plain = found;
  return entry;
}

TEST(ListingText, Utf8FromCodePage437KeepsControlsOffTheTerminal) {
  // The escape byte 0x1B comes out as the visible arrow U+2190, so it cannot start a terminal
  // sequence.
  EXPECT_EQ(Utf8FromCp437("Caf\x82 \xC4\x1B"), "Caf\u00E9 \u2500\u2190");
  EXPECT_EQ(Cp437FromUtf8("caf\u00C9"), std::optional<std::string>("caf\x90"));
  // A character that the code page lacks and a lead byte without its second byte both give
  // nothing, not a replacement character.
  EXPECT_EQ(Cp437FromUtf8("\u4E2D"), std::nullopt);
  EXPECT_EQ(Cp437FromUtf8("\xC3"), std::nullopt);
}

TEST(ListingText, SearchLooksInEveryFieldInAnyCase) {
  const BulletinListing l = Entry(1, true, true).listing();
  // The search text is in code page 437, like the fields. Folding case goes beyond ASCII: 0x90 (É)
  // finds 0x82 (é). "[2j" is found in the comment, "Spade" in no field, and the empty text in
  // every listing.
  const std::pair<const char*, bool> cases[] = {
      {"eastVALE", true}, {"CAF\x90", true}, {"\x84\xAF", true},  // ä finds Ä
      {"2,4", true},      {"FAST", true},    {"[2j", true},
      {"Spade", false},   {"", true},
  };
  for (const auto& [text, holds] : cases) EXPECT_EQ(ListingHolds(l, text), holds) << text;
}

TEST(ListingText, TableRowsHaveTheDoorsFieldWidthsWhenNotOnATerminal) {
  // No width means the fixed layout; `true` says that two bulletins are in use, which is what lets
  // the note say "ANSI only".
  const ListingTable table(std::nullopt, true);
  EXPECT_EQ(table.Header(),
            "  No.  BBS Name                   Location              Phone (Node 1)  "
            "SysOp                 Software              Baud Rates         Note\n");
  EXPECT_EQ(table.Row(Entry(12, true, false)),
            "   12  Caf\u00E9 \u00C4\u00BB                    Eastvale, ST          "
            "555-0100        Sam \"Q\" Sysop\\        Wildcat               "
            "2,400 to fast      ANSI only\n");
  // With one bulletin in use, no listing is in one file only.
  EXPECT_TRUE(ListingTable(std::nullopt, false)
                  .Row(Entry(12, true, false))
                  .ends_with("to fast\n"));
  ListedEntry longName = Entry(3, true, true);
  longName.ansi->listing.boardName = std::string(30, 'N');
  // A name wider than its column stays whole in this layout and pushes the rest to the right: 5
  // for the number, 2, 30, 2 and "Eastv" make 44.
  EXPECT_EQ(table.Row(longName).substr(0, 44),
            "    3  " + std::string(30, 'N') + "  Eastv");
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): é is two bytes but one
// column. This holds for the one-column characters used here.
size_t Columns(std::string_view utf8) {
  size_t columns = 0;
  for (unsigned char c : utf8) columns += (c & 0xC0) != 0x80 && c != '\n';
  return columns;
}

TEST(ListingText, TableFitsATerminalsWidth) {
  ListedEntry full = Entry(7, true, true);
  full.ansi->listing.boardName = std::string(25, 'N');
  full.ansi->listing.phoneNode1 = "+1 555-010-01";
  full.ansi->listing.lowestBaud = "19,200";
  full.ansi->listing.highestBaud = "115,200";
  ListedEntry overlong = Entry(8, false, true, true);
  overlong.plain->listing.boardName = std::string(40, 'L');
  for (int width : {60, 80, 100, 120, 200}) {
    const ListingTable table(width, true);
    for (const std::string& row :
         {table.Header(), table.Row(full), table.Row(overlong)}) {
      // A row may take more than one line, so each line is measured on its own.
      std::istringstream lines(row);
      for (std::string line; std::getline(lines, line);)
        EXPECT_LE(Columns(line), static_cast<size_t>(width)) << line;
    }
  }
  // From 80 columns on, the name, the phone and the rates of a listing whose
  // values fit the door's fields are whole, on the first line of two.
  const std::string row = ListingTable(80, true).Row(full);
  // The entry is whole and in both files, so its note is empty and the first line ends after the
  // rates, without trailing blanks.
  EXPECT_EQ(row, "    7  " + std::string(25, 'N') +
                     "  +1 555-010-01   19,200 to 115,200\n"
                     "       Eastvale, ST          Sam \"Q\" Sysop\\        Wildcat\n");
  EXPECT_EQ(ListingTable(80, true).Header(),
            "  No.  BBS Name                   Phone (Node 1)  Baud Rates          Note\n"
            "       Location              SysOp                 Software\n");
  // A wider terminal has them on one line, the others sharing what is left.
  full.ansi->listing.location = "Eastvale, ST, United States";
  // The location of 27 characters is cut to 16 and an ellipsis, 17 columns in all.
  EXPECT_EQ(ListingTable(112, true).Row(full),
            "    7  " + std::string(25, 'N') +
                "  +1 555-010-01   19,200 to 115,200   Eastvale, ST, Un\u2026  "
                "Sam \"Q\" Sysop\\  Wildcat\n");
  // A longer value is whole where its line has room and cut where not.
  const std::string cut = ListingTable(80, true).Row(overlong);
  // The line is exactly full: 5 + 2 for the number, 31 + 2 for the cut name, 16 for the phone, 20
  // for the rates and 4 for "torn" make 80.
  EXPECT_EQ(cut.substr(0, cut.find('\n')),
            "    8  " + std::string(30, 'L') +
                "\u2026  555-0100        2,400 to fast       torn");
  ListedEntry address = Entry(9, true, true);
  address.ansi->listing.phoneNode1 = "telnet://bbs.example.org:2323";
  const std::string whole = ListingTable(80, true).Row(address);
  // The address of 29 characters fits because this entry has no note: 7 + 27 + 29 + 2 + 13 is 78
  // columns.
  EXPECT_EQ(
      whole.substr(0, whole.find('\n')),
      "    9  Caf\u00E9 \u00C4\u00BB                    telnet://bbs.example.org:2323  "
      "2,400 to fast");
  EXPECT_EQ(ListingTable(200, true).Row(full).find("\u2026"), std::string::npos);
}

TEST(ListingText, JsonHoldsEveryFieldAndWhereTheListingIs) {
  // The rates become numbers, so "2,400" is 2400 and "fast" is null, while a text field left empty
  // stays an empty string.
  EXPECT_EQ(
      ListingJson(Entry(4, false, true, true)),
      "{\"number\": 4, \"files\": [\"plain\"], \"torn\": true, "
      "\"boardName\": \"Caf\u00E9 \u00C4\u00BB\", \"location\": \"Eastvale, ST\", "
      "\"hours\": \"24 hours\", \"phoneNode1\": \"555-0100\", \"phoneNode2\": \"\", "
      "\"sysopName\": \"Sam \\\"Q\\\" Sysop\\\\\", \"comment1\": \"\u2190[2J\", "
      "\"comment2\": \"\", \"software\": \"Wildcat\", \"lowestBaud\": 2400, "
      "\"highestBaud\": null}");
  EXPECT_NE(ListingJson(Entry(5, true, true)).find("\"files\": [\"ansi\", \"plain\"]"),
            std::string::npos);
}

TEST(ListingText, CheckFindsTornEntriesAndEntriesInOneFile) {
  const BulletinNames names{"BULL1.SCR", "BULL1.BBS"};
  const std::string title = "entry 2 (Caf\u00E9 \u00C4\u00BB)";
  EXPECT_TRUE(CheckFindings(Entry(2, true, true), names).empty());
  EXPECT_EQ(CheckFindings(Entry(2, true, false), names),
            std::vector<std::string>{title +
                                     ": in BULL1.SCR (lines 3 to 11), not in BULL1.BBS"});
  EXPECT_EQ(CheckFindings(Entry(2, false, true), names),
            std::vector<std::string>{title +
                                     ": in BULL1.BBS (lines 3 to 11), not in BULL1.SCR"});
  // A torn entry gives one finding only, though it is missing from the other file as well.
  EXPECT_EQ(CheckFindings(Entry(2, false, true, true), names),
            std::vector<std::string>{title + ": torn in BULL1.BBS, lines 3 to 11"});
  // An empty plain name means that file is not in use, so being absent from it is no finding.
  EXPECT_TRUE(CheckFindings(Entry(2, true, false), {"BULL1.SCR", ""}).empty());
}

}  // namespace
}  // namespace sgpt
