// The intro screen: the door's name and version after the title.
#include "common/text_routines.h"
#include "door/screens.h"

namespace sgpt {

// Runs the title, the intro and then the main menu in one call, so it does not return before
// MainMenu does.
void ShowIntro(ScreenIo& io) {
  const Session& s = io.sessionRecord();
  io.ClearScreen();
  ShowTitle(io);
  io.ClearScreen();
  io.PlaceCursorEvenInMonochrome(8, 1);
  io.WriteInColour(colour::kLightGreen, CentreText(UpperCase(s.productName)));
  io.EndLine();
  io.EndLine();
  io.WriteInColour(colour::kLightBlue, CentreText(s.versionText));
  io.EndLine();
  io.EndLine();
  // The type is compared as text. With any value but "1" or "2" neither line is written, and the
  // rows below move up by one.
  if (s.DoorConfig.bbsType == "1") {
    io.WriteInColour(colour::kRed,
                     CentreText("A door game for Wildcat Version 1.x & 2.x"));
    io.EndLine();
  } else if (s.DoorConfig.bbsType == "2") {
    io.WriteInColour(colour::kRed,
                     CentreText("A door game for Wildcat Version 3.x & Other BBS'"));
    io.EndLine();
  }
  io.EndLine();
  io.WriteInColour(colour::kLightGreen, CentreText("Quorvel Systems International"));
  io.EndLine();
  // The cursor is placed outright, so the prompt's row does not depend on how many lines came
  // before.
  io.PlaceCursorEvenInMonochrome(22, 1);
  io.PressEnter();
  MainMenu(io);
}

}  // namespace sgpt
