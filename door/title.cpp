// The title screen with the goblet emblem.
#include <string>

#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {
namespace {

struct EmblemRow {
  int row;
  int column;
  const char* text;
};

// Code page 437: DB full block, DC lower half, DF upper half.
constexpr EmblemRow kEmblem[] = {
    {3, 33, "\xDB             \xDB"},
    {4, 33, "\xDB             \xDB"},
    {5, 34, "\xDB           \xDB"},
    {6, 35, "\xDB         \xDB"},
    {7, 36, "\xDB       \xDB"},
    {8, 37, "\xDB\xDC\xDC \xDC\xDC\xDB"},
    {9, 39, "\xDB \xDB"},
    {10, 39, "\xDB \xDB"},
    {11, 39, "\xDB \xDB"},
    {12, 37, "\xDC\xDF   \xDF\xDC"},
    {13, 35, "\xDC\xDF       \xDF\xDC"},
    {14, 34, "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"},
};

}  // namespace

void Door::ShowTitle() {
  Session& s = session;
  s.OutText = s.FF;
  ShowBrightWhite();
  EndLine();
  DrawStatusBar();
  s.nonStop = true;
  MorePrompt();
  for (const EmblemRow& row : kEmblem) {
    PlaceCursor(row.row, row.column);
    WriteInColour(9, row.text);
    EndLine();
  }
  s.OutText = " ";
  Emit();
  WriteInColour(
      10,
      CentreText("Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!"));
  EndLine();
  WriteInColour(
      12,
      CentreText("Making special wishes come true for special kids at a special time!"));
  EndLine();
  s.OutText = " ";
  Emit();
  WriteInColour(7, CentreText("Quorvel Systems International and " +
                              s.DoorConfig.bbsName + " Presents..."));
  EndLine();
  PlaceCursor(22, 5);
  PressEnter();
}

}  // namespace sgpt
