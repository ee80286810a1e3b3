// The listing form: the caller's answers to its questions.
#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "door/screens.h"

namespace sgpt {
namespace {

// One question of the form: the prompt in light green at column 5 of its
// row, the answer echoed in bright white.
void Ask(ScreenIo& io, int row, std::string_view prompt) {
  io.PlaceCursor(row, 5);
  io.WriteInColour(colour::kLightGreen, prompt);
  // Even with no text this sends the colour sequence, so the caller's typing is echoed in bright
  // white.
  io.WriteInColour(colour::kBrightWhite, "");
  // The answer stays in the session's InputLine, where EnterListing picks it up.
  io.ReadLine();
}

// A comment question takes its answer on the row below, over the full width.
void AskComment(ScreenIo& io, int row, std::string_view prompt) {
  io.PlaceCursor(row, 5);
  io.WriteInColour(colour::kLightGreen, prompt);
  io.WriteInColour(colour::kBrightWhite, "");
  io.EndLine();
  io.PlaceCursor(row + 1, 1);
  io.WriteInColour(colour::kLightGreen, "");
  io.WriteInColour(colour::kBrightWhite, "");
  io.ReadLine();
}

}  // namespace

// The loop has no exit of its own: when ReviewListing returns, the form starts again at the first
// question.
void EnterListing(ScreenIo& io) {
  Session& s = io.sessionRecord();
  ListingRecord& l = io.listingRecord();
  // A reference to the one input buffer, which the next question overwrites, so each answer must
  // be copied into the record first.
  const std::string& answer = s.input.InputLine;
  for (;;) {
    io.ClearScreen();
    s.output.nonStop = true;
    io.MorePrompt();
    Ask(io, 2, "BBS Name:  ");
    l.boardName = answer;
    // The second step wipes row 4 after an answer that is neither yes nor no, so the question
    // comes again on a clean row.
    if (AskYesOrNo(
            io, [&io] { Ask(io, 4, "Multi-Line BBS? (Y/N):  "); },
            [&io] { BlankRow(io, 4); })) {
      Ask(io, 6, "How many nodes?:  ");
      l.nodeCount = ParseNumber(answer);
    } else {
      l.nodeCount = 1;
    }
    Ask(io, 8, "Where is the BBS located (City, ST)?:  ");
    l.location = answer;
    Ask(io, 10, "What are the hours of operation?:  ");
    l.hours = answer;
    // The record has room for two numbers, so 5 nodes bring the same two questions as 2.
    if (l.nodeCount == 1) {
      Ask(io, 12, "Enter the BBS Area Code & telephone number:  ");
      l.phoneNode1 = answer;
      // The record is reused on each round; without this a second number from an earlier round
      // would stay with a single-node board.
      l.phoneNode2.clear();
    } else if (l.nodeCount > 1) {
      Ask(io, 12, "Enter the BBS Area Code & telephone number for Node 1:  ");
      l.phoneNode1 = answer;
      Ask(io, 13, "Enter the BBS Area Code & telephone number for Node 2:  ");
      l.phoneNode2 = answer;
    }
    Ask(io, 14, "What is the SysOp's Name?:  ");
    l.sysopName = answer;
    AskComment(io, 16, "Enter any comments on your BBS (Line 1 of 2 - NO WORD WRAP!):  ");
    l.comment1 = answer;
    AskComment(io, 19, "Enter any comments on your BBS (Line 2 of 2 - NO WORD WRAP!):  ");
    l.comment2 = answer;
    Ask(io, 22, "BBS Software you are running:  ");
    l.software = answer;
    io.ClearScreen();
    Ask(io, 2, "Lowest baud rate you support:  ");
    l.lowestBaud = ParseNumber(answer);
    Ask(io, 4, "Highest baud rate you support:  ");
    l.highestBaud = ParseNumber(answer);
    ReviewListing(io);
  }
}

}  // namespace sgpt
