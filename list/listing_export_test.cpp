/*
 * Checks both exports against exact text, on entries built in memory. The directory test feeds one
 * DialingDirectory a run of listings, since its numbering and counts build up over calls; the CSV
 * test alters a single entry between rows.
 */
#include "list/listing_export.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt {
namespace {

// Puts the same listing in both forms, so the entry counts as present in both bulletins until a
// test resets one.
ListedEntry Entry(int number, std::string name, std::string phone1,
                  std::string phone2 = "") {
  FoundEntry found;
  found.listing.boardName = std::move(name);
  found.listing.phoneNode1 = std::move(phone1);
  found.listing.phoneNode2 = std::move(phone2);
  return {.number = number, .ansi = found, .plain = found};
}

TEST(ListingExport, DialingDirectoryHasASectionForEveryBoardWithAnAddress) {
  DialingDirectory directory;
  std::string lst;
  // Order matters: entry 4 becomes "Night Owl (2)" because entry 1 took the name. Entry 3 has its
  // address in the second phone field, and entry 6 has no name. Entries 2, 5 and 7 give no
  // section, which leaves 4 exported.
  for (const ListedEntry& entry :
       {Entry(1, "Night Owl", "bbs.example.org:2323"), Entry(2, "Dusk", "555-0100"),
        Entry(3, "Caf\x82 [West]", "555-0100", "ssh://cafe.example.org"),
        Entry(4, "Night Owl", "telnet://owl2.example.org"), Entry(5, "Nobody", ""),
        Entry(6, "", "192.0.2.7"), Entry(7, "Dawn", "(555) 010-0101")}) {
    lst += directory.Section(entry);
  }
  EXPECT_EQ(
      lst,
      "[Night Owl]\n\tAddress=bbs.example.org\n\tPort=2323\n\tConnectionType=Telnet\n\n"
      "[Caf\u00E9 "
      "(West)]\n\tAddress=cafe.example.org\n\tPort=22\n\tConnectionType=SSH\n\n"
      "[Night Owl "
      "(2)]\n\tAddress=owl2.example.org\n\tPort=23\n\tConnectionType=Telnet\n\n"
      "[Listing 6]\n\tAddress=192.0.2.7\n\tPort=23\n\tConnectionType=Telnet\n\n");
  EXPECT_EQ(directory.exported(), 4);
  EXPECT_EQ(
      directory.LeftOut(),
      "3 listings left out: 2 give only telephone numbers, 1 gives no number or address");
  EXPECT_EQ(DialingDirectory().LeftOut(), "");
}

TEST(ListingExport, CsvQuotesAsTheRfcSaysAndDisarmsFormulas) {
  ListedEntry entry = Entry(12, "Joe's \"Best\", BBS", "=HYPERLINK(\"http://x\")");
  // This changes the ANSI copy alone; the plain one keeps its empty fields, so the row below also
  // shows that the ANSI values are the ones written.
  BulletinListing& l = entry.ansi->listing;
  l.location = "+1 cell";
  l.hours = "@noon";
  l.sysopName = "-Sam";
  l.comment1 = "Caf\x82 \xC4";
  l.comment2 = " =spaced";
  l.software = "Wildcat";
  l.lowestBaud = "2,400";
  l.highestBaud = "fast";
  EXPECT_EQ(CsvHeader(),
            "number,boardName,location,hours,phoneNode1,phoneNode2,sysopName,comment1,"
            "comment2,software,lowestBaud,highestBaud,note\r\n");
  EXPECT_EQ(
      CsvRow(entry, true),
      "12,\"Joe's \"\"Best\"\", BBS\",'+1 cell,'@noon,\"'=HYPERLINK(\"\"http://x\"\")\",,"
      "'-Sam,Caf\u00E9 \u2500, =spaced,Wildcat,2400,,\r\n");
  // With the plain copy gone the note says so, but only when two files are in use; with one file
  // the note cell stays empty.
  entry.plain.reset();
  EXPECT_TRUE(CsvRow(entry, true).ends_with(",ANSI only\r\n"));
  EXPECT_TRUE(CsvRow(entry, false).ends_with(",,\r\n"));
}

}  // namespace
}  // namespace sgpt
