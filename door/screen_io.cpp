// The steps the screens share: the Y/N question, a blanked row.
#include "door/screen_io.h"

#include <string>

#include "common/text_routines.h"

namespace sgpt {
namespace {

const std::string kBlanks79(79, ' ');

}  // namespace

bool AskYesOrNo(ScreenIo& io, const std::function<void()>& ask,
                const std::function<void()>& clearAnswer) {
  for (;;) {
    ask();
    const std::string answer = UpperCase(io.sessionRecord().input.InputLine);
    if (answer == "Y") return true;
    if (answer == "N") return false;
    io.Beep();
    if (clearAnswer) clearAnswer();
  }
}

void BlankRow(ScreenIo& io, int row) {
  io.PlaceCursor(row, 1);
  io.sessionRecord().output.OutText = kBlanks79;
  io.Emit();
}

}  // namespace sgpt
