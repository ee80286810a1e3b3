// The main menu and the quit question.
#include <string>

#include "common/text_routines.h"
#include "door/screens.h"

namespace sgpt {

// The loop has no break: after the instructions, or a No in ConfirmQuit, the menu is drawn afresh.
void MainMenu(ScreenIo& io) {
  static constexpr const char* kItems[] = {
      " 1.  Enter A BBS Listing   ",
      " 2.  Read Instructions     ",
      " 3.  Return to BBS         ",
  };
  const std::string indent(25, ' ');
  Session& s = io.sessionRecord();
  for (;;) {
    io.ClearScreen();
    // PlaceCursor sends nothing to a caller in monochrome, and the top border, which has no
    // indent, would then start at the left edge.
    io.PlaceCursorEvenInMonochrome(8, 26);
    io.WriteInColour(colour::kLightBlue, "\xC9" + Repeat(28, 0xCD) + "\xBB");
    io.EndLine();
    for (const char* item : kItems) {
      // 25 blanks put the side at column 26, under the corner. Inside, 27 characters of item and
      // one blank make the 28 of the borders.
      io.WriteInColour(colour::kLightBlue, indent + "\xBA");
      io.WriteInColour(colour::kBrightWhite, item);
      io.WriteInColour(colour::kLightBlue, " \xBA");
      io.EndLine();
    }
    // Emit sets no colour, so the bottom border keeps the light blue of the last side. It also
    // ends the line, so the two EndLine calls leave two blank rows.
    s.output.OutText = indent + "\xC8" + Repeat(28, 0xCD) + "\xBC";
    io.Emit();
    io.EndLine();
    io.EndLine();
    io.WriteInColour(colour::kBrightWhite,
                     std::string(26, ' ') + "Enter your selection ==> ");
    io.WriteInColour(colour::kLightGreen, "");
    io.ReadLine();
    const std::string choice = s.input.InputLine;
    if (choice == "1") {
      EnterListing(io);
    } else if (choice == "2") {
      ShowInstructions(io);
    } else if (choice == "3") {
      ConfirmQuit(io);
    } else {
      io.Beep();
    }
  }
}

void ConfirmQuit(ScreenIo& io) {
  // The question clears the screen each time, so a wrong answer needs no wiping.
  const bool quit = AskYesOrNo(
      io,
      [&io] {
        io.ClearScreen();
        io.PlaceCursorEvenInMonochrome(12, 20);
        io.WriteInColour(colour::kLightBlue, "Do you really want to quit ");
        io.WriteInColour(colour::kBrightWhite, "<Y/N>? ");
        io.WriteInColour(colour::kLightGreen, "");
        io.ReadLine();
      },
      nullptr);
  if (quit) io.ExitToBbs();
}

}  // namespace sgpt
