// The title screen with the goblet emblem.
#include <string>

#include "common/goblet.h"
#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {

// The emblem stands on rows 3 to 14.
constexpr int kEmblemTop = 3;

void Door::ShowTitle() {
  Session& s = session;
  // ShowBrightWhite sends what OutText holds, so the form feed must be stored first.
  s.output.OutText = s.FF;
  ShowBrightWhite();
  EndLine();
  // This clears the whole local screen, so it must run before the emblem is drawn.
  DrawStatusBar();
  s.output.nonStop = true;
  MorePrompt();
  for (const GobletRow& row : kGoblet) {
    // Table row 0 lands on screen row 3, row 11 on 14.
    PlaceCursor(kEmblemTop + row.row, row.column);
    WriteInColour(colour::kLightBlue, row.text);
    EndLine();
  }
  // Emit ends the line itself, so this spacer needs no EndLine.
  s.output.OutText = " ";
  Emit();
  WriteInColour(
      colour::kLightGreen,
      CentreText("Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!"));
  EndLine();
  WriteInColour(
      colour::kLightRed,
      CentreText("Making special wishes come true for special kids at a special time!"));
  EndLine();
  s.output.OutText = " ";
  Emit();
  WriteInColour(colour::kWhite, CentreText("Quorvel Systems International and " +
                                           s.DoorConfig.bbsName + " Presents..."));
  EndLine();
  // Row 22 stays inside the text area, which ends at row 23.
  PlaceCursor(22, 5);
  PressEnter();
}

}  // namespace sgpt
