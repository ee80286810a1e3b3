// The intro screen, the main menu, the quit question, the listing form and
// its review.
#include <functional>
#include <string>

#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {
namespace {

// Fills columns 1 to 79. On an 80-column screen the write stops short of the last column, where
// many terminals would wrap.
const std::string kBlanks79(79, ' ');

}  // namespace

// Runs the title, the intro and then the menu. MainMenu loops without a break, so nothing placed
// after that call would run.
void Door::ShowIntro() {
  const Session& s = session;
  ClearScreen();
  ShowTitle();
  ClearScreen();
  PlaceCursorFixed(8, 1);
  WriteInColour(colour::kLightGreen, CentreText(UpperCase(s.productName)));
  EndLine();
  EndLine();
  WriteInColour(colour::kLightBlue, CentreText(s.versionText));
  EndLine();
  EndLine();
  // The type is compared as text, and any value other than "1" or "2" gets no line at all. With a
  // line the company name lands on row 14, without one on row 13.
  if (s.DoorConfig.bbsType == "1") {
    WriteInColour(colour::kRed, CentreText("A door game for Wildcat Version 1.x & 2.x"));
    EndLine();
  } else if (s.DoorConfig.bbsType == "2") {
    WriteInColour(colour::kRed,
                  CentreText("A door game for Wildcat Version 3.x & Other BBS'"));
    EndLine();
  }
  EndLine();
  WriteInColour(colour::kLightGreen, CentreText("Quorvel Systems International"));
  EndLine();
  PlaceCursorFixed(22, 1);
  PressEnter();
  MainMenu();
}

// Each pass draws the whole menu again, because the form, the instructions and the quit question
// all overwrite the screen. The loop has no exit of its own: a choice that returns comes back to a
// fresh menu.
void Door::MainMenu() {
  static constexpr const char* kItems[] = {
      " 1.  Enter A BBS Listing   ",
      " 2.  Read Instructions     ",
      " 3.  Return to BBS         ",
  };
  // 25 blanks put the left border in column 26, under the corner placed there. Each item is 27
  // characters and the blank before the right border makes 28, the length of the horizontal bars.
  // A new item must keep that length.
  const std::string indent(25, ' ');
  for (;;) {
    ClearScreen();
    PlaceCursorFixed(8, 26);
    WriteInColour(colour::kLightBlue, "\xC9" + Repeat(28, 0xCD) + "\xBB");
    EndLine();
    for (const char* item : kItems) {
      WriteInColour(colour::kLightBlue, indent + "\xBA");
      WriteInColour(colour::kBrightWhite, item);
      WriteInColour(colour::kLightBlue, " \xBA");
      EndLine();
    }
    // Sent without a colour sequence, so it keeps the light blue of the border above. Emit ends
    // this line itself; the two EndLine calls then leave two blank rows before the prompt.
    session.output.OutText = indent + "\xC8" + Repeat(28, 0xCD) + "\xBC";
    Emit();
    EndLine();
    EndLine();
    WriteInColour(colour::kBrightWhite,
                  std::string(26, ' ') + "Enter your selection ==> ");
    // Empty text still sends the colour sequence, so what the caller types next is echoed in light
    // green.
    WriteInColour(colour::kLightGreen, "");
    ReadLine();
    const std::string choice = session.input.InputLine;
    // The whole answer must match: " 1" or an empty line rings the bell and draws the menu again.
    if (choice == "1") {
      EnterListing();
    } else if (choice == "2") {
      ShowInstructions();
    } else if (choice == "3") {
      ConfirmQuit();
    } else {
      Beep();
    }
  }
}

// Repeats until the whole answer is Y or N in either case; "yes" is refused. The ask callback must
// leave the reply in session.input.InputLine.
bool Door::AskYesOrNo(const std::function<void()>& ask,
                      const std::function<void()>& clearAnswer) {
  for (;;) {
    ask();
    const std::string answer = UpperCase(session.input.InputLine);
    if (answer == "Y") return true;
    if (answer == "N") return false;
    Beep();
    // ConfirmQuit passes nullptr here, and calling an empty std::function would throw.
    if (clearAnswer) clearAnswer();
  }
}

// The first Emit, inside PlaceCursor, only positions; this one writes the blanks and ends the
// line. The cursor is therefore left below the row, and whoever asks again must place it anew.
void Door::BlankRow(int row) {
  PlaceCursor(row, 1);
  session.output.OutText = kBlanks79;
  Emit();
}

void Door::ConfirmQuit() {
  // The question clears the screen each time, so a wrong answer needs no wiping.
  const bool quit = AskYesOrNo(
      [this] {
        ClearScreen();
        PlaceCursorFixed(12, 20);
        WriteInColour(colour::kLightBlue, "Do you really want to quit ");
        WriteInColour(colour::kBrightWhite, "<Y/N>? ");
        WriteInColour(colour::kLightGreen, "");
        ReadLine();
      },
      nullptr);
  if (quit) ExitToBbs();
}

// The answer stays in InputLine only until the next ReadLine, so callers copy it before asking
// again.
void Door::Ask(int row, std::string_view prompt) {
  PlaceCursor(row, 5);
  WriteInColour(colour::kLightGreen, prompt);
  WriteInColour(colour::kBrightWhite, "");
  ReadLine();
}

// The comment is typed from column 1 of the row below the prompt, which leaves it nearly the full
// width. EndLine matters for monochrome callers: PlaceCursor sends them nothing, so the line end
// alone takes them to a new row.
void Door::AskComment(int row, std::string_view prompt) {
  PlaceCursor(row, 5);
  WriteInColour(colour::kLightGreen, prompt);
  WriteInColour(colour::kBrightWhite, "");
  EndLine();
  PlaceCursor(row + 1, 1);
  WriteInColour(colour::kLightGreen, "");
  WriteInColour(colour::kBrightWhite, "");
  ReadLine();
}

// Fills the shared listing record in place, and ReviewListing reads it from there. When the review
// returns, the loop asks every question again from the first.
void Door::EnterListing() {
  Session& s = session;
  ListingRecord& l = listing;
  for (;;) {
    ClearScreen();
    s.output.nonStop = true;
    MorePrompt();
    Ask(2, "BBS Name:  ");
    l.boardName = s.input.InputLine;
    if (AskYesOrNo([this] { Ask(4, "Multi-Line BBS? (Y/N):  "); },
                   [this] { BlankRow(4); })) {
      Ask(6, "How many nodes?:  ");
      l.nodeCount = ParseNumber(s.input.InputLine);
    } else {
      l.nodeCount = 1;
    }
    Ask(8, "Where is the BBS located (City, ST)?:  ");
    l.location = s.input.InputLine;
    Ask(10, "What are the hours of operation?:  ");
    l.hours = s.input.InputLine;
    // Answering Y and then 1 node ends up here as well, so such a board is asked for one number
    // and reviewed as not multi-line.
    if (l.nodeCount == 1) {
      Ask(12, "Enter the BBS Area Code & telephone number:  ");
      l.phoneNode1 = s.input.InputLine;
      // Without this, a second number typed on an earlier pass through the form would still show
      // in the review.
      l.phoneNode2.clear();
    } else if (l.nodeCount > 1) {
      Ask(12, "Enter the BBS Area Code & telephone number for Node 1:  ");
      l.phoneNode1 = s.input.InputLine;
      Ask(13, "Enter the BBS Area Code & telephone number for Node 2:  ");
      l.phoneNode2 = s.input.InputLine;
    }
    Ask(14, "What is the SysOp's Name?:  ");
    l.sysopName = s.input.InputLine;
    AskComment(16, "Enter any comments on your BBS (Line 1 of 2 - NO WORD WRAP!):  ");
    l.comment1 = s.input.InputLine;
    AskComment(19, "Enter any comments on your BBS (Line 2 of 2 - NO WORD WRAP!):  ");
    l.comment2 = s.input.InputLine;
    Ask(22, "BBS Software you are running:  ");
    l.software = s.input.InputLine;
    // The first page has used the rows down to 22, so the baud rate questions start again from row
    // 2.
    ClearScreen();
    Ask(2, "Lowest baud rate you support:  ");
    l.lowestBaud = ParseNumber(s.input.InputLine);
    Ask(4, "Highest baud rate you support:  ");
    l.highestBaud = ParseNumber(s.input.InputLine);
    ReviewListing();
  }
}

// N returns to EnterListing, which starts the form over; Y goes on to PreviewListing.
void Door::ReviewListing() {
  const ListingRecord& l = listing;
  ClearScreen();
  PlaceCursor(1, 1);
  WriteInColour(colour::kBrightWhite, CentreText("BBS LISTING FOR " + l.boardName));
  EndLine();
  PlaceCursor(2, 1);
  WriteInColour(colour::kRed, Repeat(79, 0xCD));
  EndLine();
  auto show = [this](int row, std::string_view label, std::string_view value) {
    PlaceCursor(row, 5);
    WriteInColour(colour::kBrightWhite, label);
    WriteInColour(colour::kLightBlue, value);
    EndLine();
  };
  show(4, "BBS Name:  ", l.boardName);
  show(5, "BBS Phone (Node 1):  ", l.phoneNode1);
  show(6, "BBS Phone (Node 2):  ", l.phoneNode2);
  show(7, "SysOp's Name:  ", l.sysopName);
  show(8, "BBS Location (City, ST):  ", l.location);
  show(9, "BBS Software:  ", l.software);
  if (l.nodeCount == 1) {
    show(10, "Multi-Line BBS:  ", "Not a Multi-Line BBS");
  } else if (l.nodeCount > 1) {
    show(10, "Multi-Line BBS:  ",
         "Multi-Line BBS with " + NumberText(l.nodeCount) + " nodes");
  }
  show(11, "Hours of Operation:  ", l.hours);
  // Takes two rows, the label and then the comment from column 1. The calls are therefore two rows
  // apart: 12 and 13, 14 and 15, then the baud rates on 16.
  auto showComment = [this](int row, std::string_view label, std::string_view comment) {
    PlaceCursor(row, 5);
    WriteInColour(colour::kBrightWhite, label);
    EndLine();
    WriteInColour(colour::kLightBlue, comment);
    EndLine();
  };
  showComment(12, "Comments (Line 1 of 2):  ", l.comment1);
  showComment(14, "Comments (Line 2 of 2):  ", l.comment2);
  show(16, "Baud Rates Supported:  ", BaudRatesText(l));
  // Unlike the quit question, this one doesn't redraw its screen, so a refused answer is wiped by
  // blanking row 18 and the review above it stays.
  const bool correct = AskYesOrNo(
      [this] {
        PlaceCursor(18, 5);
        WriteInColour(colour::kBrightWhite, "Is this information correct (Y/N)? ");
        WriteInColour(colour::kYellow, "");
        ReadLine();
      },
      [this] { BlankRow(18); });
  if (correct) PreviewListing();
}

}  // namespace sgpt
