#pragma once

// What a screen of the door uses: the visit's records, the coloured text
// and places it writes, the caller's answers it reads, and the exits; and the
// steps the screens share.

#include <functional>
#include <string_view>

#include "door/session.h"
#include "platform/pc/colour.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// Abstract so that the screens are written against these routines alone:
// Door implements them, and a new screen is a file of its own (and its
// test) that needs no change to Door. Every output routine runs the door's
// checks (the SysOp's keys, the minutes figure, the carrier, the time
// limits), so a screen may be interrupted by a SysOp's action or end there.
class ScreenIo {
 public:
  virtual ~ScreenIo() = default;

  // The visit's records: the screens read and fill their fields (OutText,
  // InputLine, nonStop, lineCount, the listing's fields).
  virtual Session& sessionRecord() = 0;
  virtual ListingRecord& listingRecord() = 0;
  // The door's DOS files (SGPT.TXT).
  virtual DosFiles& files() = 0;

  // Writes OutText to both screens, ending the line unless noLineEnd; may
  // pause for the page and show the time messages (Door::Emit).
  virtual void Emit() = 0;
  // `text` in one of the PC colours, without a line end.
  virtual void WriteInColour(colour::PcColour foreground, std::string_view text) = 0;
  // An empty line end: Emit with OutText empty.
  virtual void EndLine() = 0;
  // The cursor to a place on both screens: the caller's move as an ANSI
  // sequence, none in monochrome.
  virtual void PlaceCursor(int row, int column) = 0;
  // The same move, sent as an ANSI sequence even in monochrome, as the
  // screens that use it always have.
  virtual void PlaceCursorEvenInMonochrome(int row, int column) = 0;
  // FF to both screens, then the status bar drawn again.
  virtual void ClearScreen() = 0;
  // The status bar and key legend on rows 24 and 25, rows 1 to 23 writable.
  virtual void DrawStatusBar() = 0;
  // The bell to the caller, and a line end.
  virtual void Beep() = 0;

  // Sends OutText, then reads a line into InputLine (Door::ReadLine).
  virtual void ReadLine() = 0;
  // "Press [ENTER] to continue..." and a ReadLine.
  virtual void PressEnter() = 0;
  // The page pause, unless nonStop.
  virtual void MorePrompt() = 0;

  // Appends the listing's bulletin entries (none in a LOCAL session or
  // without a bulletin path), under the bulletins' lock.
  virtual void SaveListing() = 0;
  // The normal end of the visit: the closing line, exit status 0.
  [[noreturn]] virtual void ExitToBbs() = 0;
};

// Asks until the answer is Y or N, in either case: `ask` puts the question
// and reads the answer; after any other answer the bell sounds and
// `clearAnswer` (if any) wipes it before the question comes again. True for
// Y.
bool AskYesOrNo(ScreenIo& io, const std::function<void()>& ask,
                const std::function<void()>& clearAnswer);

// Blanks on the row's 79 columns, from its start.
void BlankRow(ScreenIo& io, int row);

}  // namespace sgpt
