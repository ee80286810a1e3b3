// The review of the listing as typed.
#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "door/bulletin.h"
#include "door/screens.h"

namespace sgpt {

// Shows the listing record's fields on fixed rows, then asks on row 18 whether they are right. It
// only reads the record, so corrections are left to the form. Y goes on to the preview, which
// saves and ends the visit; N returns to the caller's loop.
void ReviewListing(ScreenIo& io) {
  const ListingRecord& l = io.listingRecord();
  io.ClearScreen();
  io.PlaceCursor(1, 1);
  io.WriteInColour(colour::kBrightWhite, CentreText("BBS LISTING FOR " + l.boardName));
  io.EndLine();
  io.PlaceCursor(2, 1);
  io.WriteInColour(colour::kRed, Repeat(79, 0xCD));
  io.EndLine();
  auto show = [&io](int row, std::string_view label, std::string_view value) {
    io.PlaceCursor(row, 5);
    io.WriteInColour(colour::kBrightWhite, label);
    io.WriteInColour(colour::kLightBlue, value);
    io.EndLine();
  };
  show(4, "BBS Name:  ", l.boardName);
  show(5, "BBS Phone (Node 1):  ", l.phoneNode1);
  show(6, "BBS Phone (Node 2):  ", l.phoneNode2);
  show(7, "SysOp's Name:  ", l.sysopName);
  show(8, "BBS Location (City, ST):  ", l.location);
  show(9, "BBS Software:  ", l.software);
  // A count below 1 matches neither branch and leaves row 10 empty; 3 gives "Multi-Line BBS with 3
  // nodes".
  if (l.nodeCount == 1) {
    show(10, "Multi-Line BBS:  ", "Not a Multi-Line BBS");
  } else if (l.nodeCount > 1) {
    show(10, "Multi-Line BBS:  ",
         "Multi-Line BBS with " + NumberText(l.nodeCount) + " nodes");
  }
  show(11, "Hours of Operation:  ", l.hours);
  // The comment goes on the row below its label, so each call takes two rows: 12 and 13, then 14
  // and 15.
  auto showComment = [&io](int row, std::string_view label, std::string_view comment) {
    io.PlaceCursor(row, 5);
    io.WriteInColour(colour::kBrightWhite, label);
    io.EndLine();
    io.WriteInColour(colour::kLightBlue, comment);
    io.EndLine();
  };
  showComment(12, "Comments (Line 1 of 2):  ", l.comment1);
  showComment(14, "Comments (Line 2 of 2):  ", l.comment2);
  show(16, "Baud Rates Supported:  ", BaudRatesText(l));
  // AskYesOrNo judges InputLine, so the question must end with ReadLine.
  const bool correct = AskYesOrNo(
      io,
      [&io] {
        io.PlaceCursor(18, 5);
        io.WriteInColour(colour::kBrightWhite, "Is this information correct (Y/N)? ");
        io.WriteInColour(colour::kYellow, "");
        io.ReadLine();
      },
      [&io] { BlankRow(io, 18); });
  if (correct) PreviewListing(io);
}

}  // namespace sgpt
