// The last screen: "Returning to" the BBS.
#include "door/screens.h"

namespace sgpt {

// Names the board the caller goes back to, waits for Enter, then ends the visit through ExitToBbs.
void ShowReturning(ScreenIo& io) {
  io.PlaceCursorEvenInMonochrome(12, 15);
  io.WriteInColour(colour::kBrightWhite, "Returning to ");
  io.WriteInColour(colour::kLightBlue, "\xAE");
  io.WriteInColour(colour::kLightGreen, io.sessionRecord().DoorConfig.bbsName);
  io.WriteInColour(colour::kLightBlue, "\xAF");
  io.WriteInColour(colour::kBrightWhite, " ...");
  // WriteInColour ends no line, so the five pieces share row 12.
  io.EndLine();
  io.PlaceCursorEvenInMonochrome(14, 15);
  io.PressEnter();
  io.ExitToBbs();
}

}  // namespace sgpt
