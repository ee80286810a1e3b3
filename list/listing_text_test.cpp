/*
 * Checks how listings become text: conversion between code page 437 and UTF-8, search, table rows,
 * JSON and the findings of the check. The cases share one sample listing whose fields hold code
 * page 437 bytes, while the expected output is UTF-8. They vary which of the two bulletins hold
 * the listing, whether it is torn and how wide the output is.
 */
#include "list/listing_text.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt {
namespace {

// Puts the same found entry on the ANSI side, the plain side or both, so `ansi` and `plain` decide
// which bulletins hold it and `torn` goes for both copies. phoneNode2 and comment2 stay unset,
// which the JSON case expects as empty strings.
ListedEntry Entry(int number, bool ansi, bool plain, bool torn = false) {
  FoundEntry found;
  BulletinListing& l = found.listing;
  l.boardName = "Caf\x82 \x8E\xAF";  // Café Ä»
  l.location = "Eastvale, ST";
  l.phoneNode1 = "555-0100";
  l.sysopName = "Sam \"Q\" Sysop\\";
  l.software = "Wildcat";
  l.hours = "24 hours";
  // One baud rate reads as a number and the other does not: the JSON case expects 2400 and null
  // from them.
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
  // 0x1B comes out as the visible arrow U+2190, not as an escape character that a terminal would
  // obey.
  EXPECT_EQ(Utf8FromCp437("Caf\x82 \xC4\x1B"), "Caf\u00E9 \u2500\u2190");
  EXPECT_EQ(Cp437FromUtf8("caf\u00C9"), std::optional<std::string>("caf\x90"));
  // A character that code page 437 lacks and a UTF-8 sequence cut after its first byte both give
  // nothing.
  EXPECT_EQ(Cp437FromUtf8("\u4E2D"), std::nullopt);
  EXPECT_EQ(Cp437FromUtf8("\xC3"), std::nullopt);
}

TEST(ListingText, SearchLooksInEveryFieldInAnyCase) {
  const BulletinListing l = Entry(1, true, true).listing();
  const std::pair<const char*, bool> cases[] = {
      {"eastVALE", true}, {"CAF\x90", true}, {"\x84\xAF", true},  // ä finds Ä
      {"2,4", true},      {"FAST", true},    {"[2j", true},
      {"Spade", false},   {"", true},
  };
  for (const auto& [text, holds] : cases) EXPECT_EQ(ListingHolds(l, text), holds) << text;
}

TEST(ListingText, TableRowsHaveTheDoorsFieldWidthsWhenNotOnATerminal) {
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
  // A name longer than its column is not cut here: 7 columns before it, 30 of name, 2 spaces and
  // "Eastv" make the 44 compared.
  longName.ansi->listing.boardName = std::string(30, 'N');
  EXPECT_EQ(table.Row(longName).substr(0, 44),
            "    3  " + std::string(30, 'N') + "  Eastv");
}

TEST(ListingText, TableFitsATerminalsWidth) {
  for (int width : {60, 80, 100, 200}) {
    const ListingTable table(width, true);
    for (const std::string& line : {table.Header(), table.Row(Entry(7, true, true)),
                                    table.Row(Entry(8, false, true, true))}) {
      size_t columns = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes have 10 as their top bits and are
      // skipped, so é, two bytes long, counts as one column.
      for (unsigned char c : line) columns += (c & 0xC0) != 0x80 && c != '\n';
      EXPECT_LE(columns, static_cast<size_t>(width)) << line;
    }
  }
  const std::string row = ListingTable(80, true).Row(Entry(7, true, true));
  EXPECT_NE(row.find("Eastva"), std::string::npos) << row;
  EXPECT_NE(row.find("\u2026"), std::string::npos) << row;
  EXPECT_EQ(ListingTable(200, true).Row(Entry(7, true, true)).find("\u2026"),
            std::string::npos);
}

TEST(ListingText, JsonHoldsEveryFieldAndWhereTheListingIs) {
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
  // A torn copy gives the torn finding alone, without a second one for the missing ANSI copy.
  EXPECT_EQ(CheckFindings(Entry(2, false, true, true), names),
            std::vector<std::string>{title + ": torn in BULL1.BBS, lines 3 to 11"});
  // An empty plain name means that one bulletin is in use, so being in one file is no finding.
  EXPECT_TRUE(CheckFindings(Entry(2, true, false), {"BULL1.SCR", ""}).empty());
}

}  // namespace
}  // namespace sgpt
