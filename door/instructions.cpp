// The SysOp's instructions, SGPT.TXT, shown with page pauses.
#include <memory>

#include "door/door.h"

namespace sgpt {
namespace {

// Each line counts twice (once here, once when it ends), so the display's own
// pause comes after every 18 lines.
constexpr int kPauseAfterCount = 34;

}  // namespace

void Door::ShowInstructions() {
  Session& s = session;
  ClearScreen();
  s.output.lineCount = 0;
  {
    std::unique_ptr<LineReader> text = platform_.files.OpenForReading("SGPT.TXT");
    while (!text->AtEnd()) {
      ++s.output.lineCount;
      WriteInColour(colour::kBrightWhite, text->ReadLine());
      EndLine();
      if (s.output.lineCount > kPauseAfterCount) {
        s.output.nonStop = false;
        MorePrompt();
        s.output.lineCount = 0;
      }
    }
  }
  PlaceCursorFixed(22, 1);
  PressEnter();
}

}  // namespace sgpt
