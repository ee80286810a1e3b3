// The SysOp's instructions, SGPT.TXT, shown with page pauses.
#include <memory>
#include <string>
#include <string_view>

#include "door/screens.h"
#include "platform/term/code_page_437.h"

namespace sgpt {
namespace {

// Each line counts twice (once here, once when it ends), so the display's own
// pause comes after every 18 lines.
constexpr int kPauseAfterCount = 34;

// A Linux editor writes SGPT.TXT in UTF-8, a DOS one in code page 437: a file
// whose every line is valid UTF-8 is read as UTF-8 (code page 437 text with
// box or accented characters almost never is), any other as it stands.
bool IsUtf8Text(DosFiles& files) {
  std::unique_ptr<LineReader> text = files.OpenForReading("SGPT.TXT");
  std::string cp437;
  while (!text->AtEnd()) {
    const std::string_view line = text->ReadLineView();
    // A line of ASCII alone needs no conversion.
    if (!IsAscii(line) && !Cp437OfUtf8(line, cp437)) return false;
  }
  return true;
}

}  // namespace

void ShowInstructions(ScreenIo& io) {
  Session& s = io.sessionRecord();
  io.ClearScreen();
  s.output.lineCount = 0;
  {
    const bool utf8 = IsUtf8Text(io.files());
    std::unique_ptr<LineReader> text = io.files().OpenForReading("SGPT.TXT");
    std::string cp437;
    while (!text->AtEnd()) {
      ++s.output.lineCount;
      std::string_view line = text->ReadLineView();
      // A line that is not UTF-8 after all (the file changed) goes as it is.
      if (utf8 && !IsAscii(line) && Cp437OfUtf8(line, cp437)) line = cp437;
      io.WriteInColour(colour::kBrightWhite, line);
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
