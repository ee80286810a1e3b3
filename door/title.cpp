// The title screen with the goblet emblem.
#include <string>

#include "common/goblet_emblem.h"
#include "common/text_routines.h"
#include "door/screens.h"

namespace sgpt {

// The emblem stands on rows 3 to 14.
constexpr int kEmblemTop = 3;

void ShowTitle(ScreenIo& io) {
  Session& s = io.sessionRecord();
  io.WriteInColour(colour::kBrightWhite, s.FF);
  io.EndLine();
  // This clears the whole local screen and leaves the cursor at row 1, column 1, so it has to come
  // before the emblem is drawn.
  io.DrawStatusBar();
  s.output.nonStop = true;
  io.MorePrompt();
  for (const EmblemRow& row : kGobletEmblem) {
    // Table rows count from 0: row 0 lands on 3, and row 11 on 3 + 11 = 14.
    io.PlaceCursor(kEmblemTop + row.row, row.column);
    io.WriteInColour(colour::kLightBlue, row.text);
    io.EndLine();
  }
  // Emit puts out OutText as a line, so one space leaves a blank row.
  s.output.OutText = " ";
  io.Emit();
  io.WriteInColour(
      colour::kLightGreen,
      CentreText("Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!"));
  io.EndLine();
  io.WriteInColour(
      colour::kLightRed,
      CentreText("Making special wishes come true for special kids at a special time!"));
  io.EndLine();
  s.output.OutText = " ";
  io.Emit();
  io.WriteInColour(colour::kWhite, CentreText("Quorvel Systems International and " +
                                              s.DoorConfig.bbsName + " Presents..."));
  io.EndLine();
  // Row 22 stays inside the text area, which ends at row 23 above the bar.
  io.PlaceCursor(22, 5);
  io.PressEnter();
}

}  // namespace sgpt
