// The SysOp's instructions, SGPT.TXT, shown with page pauses.
#include <memory>

#include "door/screens.h"

namespace sgpt {
namespace {

// Each line counts twice (once here, once when it ends), so the display's own
// pause comes after every 18 lines.
constexpr int kPauseAfterCount = 34;

}  // namespace

void ShowInstructions(ScreenIo& io) {
  Session& s = io.sessionRecord();
  io.ClearScreen();
  s.output.lineCount = 0;
  {
    std::unique_ptr<LineReader> text = io.files().OpenForReading("SGPT.TXT");
    while (!text->AtEnd()) {
      ++s.output.lineCount;
      io.WriteInColour(colour::kBrightWhite, text->ReadLine());
      io.EndLine();
      if (s.output.lineCount > kPauseAfterCount) {
        s.output.nonStop = false;
        io.MorePrompt();
        s.output.lineCount = 0;
      }
    }
  }
  io.PlaceCursorEvenInMonochrome(22, 1);
  io.PressEnter();
}

}  // namespace sgpt
