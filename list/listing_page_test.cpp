/*
 * Checks the HTML page piece by piece: the escaping, one whole listing compared as exact text,
 * then the opening and closing parts. The pages are made from fixed dates and a listing full of
 * characters that HTML or code page 437 treats specially, so the expected text can be spelled out.
 */
#include "list/listing_page.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt {
namespace {

// phoneNode2 and comment2 stay empty, to show that an empty value still gets its padding or its
// line. Only the ANSI form is set, which is enough for listing() to find the values.
ListedEntry Entry(int number) {
  FoundEntry found;
  BulletinListing& l = found.listing;
  l.boardName = "Caf\x82 <b>";  // Café <b>
  l.phoneNode1 = "555-0100";
  l.location = "Eastvale, ST";
  l.sysopName = "Sam \"Q\" O'Dell";
  l.software = "Wildcat & co";
  l.hours = "24 hours";
  l.lowestBaud = "2,400";
  l.highestBaud = "19,200";
  // The ESC byte must come out as the arrow that code page 437 shows for 0x1B, not as a control
  // character; 0xDB comes out as the full block.
  l.comment1 = "\x1B[2J\xDB";  // typed into a file by hand; a full block
  return {.number = number, .ansi = found};
}

TEST(ListingPage, EscapesEveryCharacterThatCouldOpenMarkup) {
  // An entity already in the text is escaped again, "&amp;" to "&amp;amp;", so the reader sees
  // what was typed.
  EXPECT_EQ(HtmlEscaped("<a href=\"x\" onclick='y'>&amp;</a>"),
            "&lt;a href=&quot;x&quot; onclick=&#39;y&#39;&gt;&amp;amp;&lt;/a&gt;");
  // Bytes of longer UTF-8 characters pass through unchanged.
  EXPECT_EQ(HtmlEscaped("Caf\u00E9 \u2500"), "Caf\u00E9 \u2500");
}

// The bulletin's nine lines, each label and value in its colour, padded as
// the door pads them, code page 437 as Unicode, the caller's text escaped.
TEST(ListingPage, AListingIsTheBulletinsEntryInItsColours) {
  const ListingPage page("The Lamplight BBS", {2027, 1, 4, 3, 5, 9});
  const std::string rule = "<div class=\"r\">" + [] {
    std::string line;
    for (int i = 0; i < 79; ++i) line += "\u2500";
    return line;
  }() + "</div>\n";
  // Leaves the outer span open: `gap` closes it for a left column, and the "</span></div>" in the
  // expected text for a right one.
  auto column = [](std::string label, std::string value) {
    return "<span class=\"c\"><span class=\"k\">" + label + "</span><span class=\"v\">" +
           value + "</span>";
  };
  const std::string gap = "<span class=\"g\">    </span></span>";
  // Padding is counted in characters shown, before escaping: "Café <b>" is 8 wide and gets 17
  // spaces to reach 25, although its HTML is longer. Had the escaped text been padded, the columns
  // would shift. No probe is passed, so no mark stands above the rule.
  EXPECT_EQ(
      page.Listing(Entry(3)),
      "<article class=\"e\" id=\"listing-3\">\n" + rule + "<div>" +
          column("BBS Name:  ", "Caf\u00E9 &lt;b&gt;" + std::string(17, ' ')) + gap +
          column("Phone Number (Node 1):  ", "555-0100      ") + "</span></div>\n<div>" +
          column("BBS Location:  ", "Eastvale, ST        ") + gap +
          column("Phone Number (Node 2):  ", "              ") + "</span></div>\n<div>" +
          column("SysOp&#39;s Name:  ",
                 "Sam &quot;Q&quot; O&#39;Dell" + std::string(6, ' ')) +
          gap + column("BBS Software:  ", "Wildcat &amp; co" + std::string(8, ' ')) +
          "</span></div>\n<div>" + column("Hours of Operation:  ", "24 hours      ") +
          gap + column("Baud Rates Supported:  ", "2,400 to 19,200") + "</span></div>\n" +
          "<div><span class=\"k\">Special Comments:</span></div>\n"
          "<div><span class=\"v\">\u2190[2J\u2588</span></div>\n"
          "<div><span class=\"v\"></span></div>\n" +
          rule + "</article>\n");
}

TEST(ListingPage, TitleAndNoteOfWhenItWasMade) {
  // 0x8E is Ä in code page 437, so the name needs both the conversion and the escaping, in the
  // title and in the heading alike. The last number of the time, 9, does not show: the page says
  // 03:05.
  const ListingPage page("Joe's <BBS> \x8E", {2027, 1, 4, 3, 5, 9});
  const std::string opening = page.Opening();
  EXPECT_TRUE(
      opening.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n"
                          "<meta charset=\"utf-8\">\n"));
  EXPECT_NE(opening.find("<title>BBS listings of Joe&#39;s &lt;BBS&gt; \u00C4</title>"),
            std::string::npos);
  EXPECT_NE(opening.find("<h1>BBS listings of Joe&#39;s &lt;BBS&gt; \u00C4</h1>\n"
                         "<p>Made 2027-01-04 03:05 from the bulletins"),
            std::string::npos);
  // Nothing from elsewhere: no address, no script.
  EXPECT_EQ(opening.find("//"), std::string::npos);
  EXPECT_EQ(opening.find("<script"), std::string::npos);
  // One listing takes the singular, two the plural.
  EXPECT_EQ(page.Closing(1),
            "</main>\n<footer>\n<p>1 listing.</p>\n</footer>\n</body>\n</html>\n");
  EXPECT_NE(page.Closing(2).find("<p>2 listings.</p>"), std::string::npos);
}

}  // namespace
}  // namespace sgpt
