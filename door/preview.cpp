// The preview of the listing's bulletin entry, then its save.
#include <string>
#include <string_view>

#include "common/bulletin_entry.h"
#include "common/text_routines.h"
#include "door/bulletin.h"
#include "door/screens.h"

namespace sgpt {

// Nothing is saved until both PressEnter calls have returned, and the record is only read here.
void PreviewListing(ScreenIo& io) {
  const ListingRecord& l = io.listingRecord();
  io.ClearScreen();
  io.PlaceCursor(2, 1);
  io.WriteInColour(colour::kBrightWhite,
                   CentreText("BBS LISTING FOR " + l.boardName + " WILL LOOK LIKE THIS"));
  io.EndLine();
  io.PlaceCursor(3, 1);
  // 79 characters stay one short of an 80-column row, so the cursor does not wrap before EndLine.
  io.WriteInColour(colour::kRed, std::string(79, '\xCD'));
  io.EndLine();
  io.PlaceCursor(5, 1);
  io.WriteInColour(colour::kLightBlue, EntryRule());
  io.EndLine();
  // In monochrome PlaceCursor sends the caller no escape, and EndLine is then what keeps the
  // fields apart, one to a line. In colour two fields share a row, and the right one starts at
  // column 40: after the 10 characters of "BBS Name: ", 29 are left for the name.
  auto field = [&io](int row, int column, std::string_view label,
                     std::string_view value) {
    io.PlaceCursor(row, column);
    io.WriteInColour(colour::kBrightWhite, label);
    io.WriteInColour(colour::kLightGreen, value);
    io.EndLine();
  };
  field(6, 1, "BBS Name: ", l.boardName);
  field(6, 40, "BBS Phone (Node 1): ", l.phoneNode1);
  field(7, 1, "BBS Location: ", l.location);
  field(7, 40, "BBS Phone (Node 2): ", l.phoneNode2);
  field(8, 1, "SysOp's Name: ", l.sysopName);
  field(8, 40, "BBS Software: ", l.software);
  field(9, 1, "Hours of Operation: ", l.hours);
  field(9, 40, "Baud Rates Supported: ", BaudRatesText(l));
  io.PlaceCursor(10, 1);
  io.WriteInColour(colour::kBrightWhite, "Special Comments: ");
  io.EndLine();
  // The comments are not placed but follow the label by line ends, on rows 11 and 12. An empty one
  // still takes its row, clear of the rule on row 14.
  io.WriteInColour(colour::kLightGreen, l.comment1);
  io.EndLine();
  io.WriteInColour(colour::kLightGreen, l.comment2);
  io.EndLine();
  io.PlaceCursor(14, 1);
  io.WriteInColour(colour::kLightBlue, EntryRule());
  io.EndLine();
  io.PlaceCursor(22, 1);
  io.PressEnter();

  io.ClearScreen();
  io.PlaceCursor(11, 1);
  io.WriteInColour(
      colour::kLightRed,
      CentreText("Look for your BBS advertisment to appear in the bulletins menu."));
  io.EndLine();
  io.PlaceCursor(13, 1);
  io.WriteInColour(
      colour::kYellow,
      CentreText("Thanks for using the Signpost from Quorvel Systems International!"));
  io.EndLine();
  io.PlaceCursor(22, 1);
  io.PressEnter();
  io.ClearScreen();
  io.SaveListing();
  ShowReturning(io);
}

}  // namespace sgpt
