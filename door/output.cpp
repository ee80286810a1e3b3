// The output routine, the colour routines and the screen steps built on them.
#include <utility>

#include "door/door.h"

namespace sgpt {
namespace {

constexpr char kEsc = '\x1B';

// Ties a colour on the local screen to the ANSI sequence for the caller. The member pointer names
// the session string that holds the sequence in use, which is full for colour callers and empty
// for monochrome ones.
struct Palette {
  colour::PcColour foreground;
  const char* sequence;  // behind the escape character
  std::string OutputState::*field;
};

constexpr Palette kRed{colour::kRed, "[0;31;40m", &OutputState::ansiRed};
constexpr Palette kWhite{colour::kWhite, "[0;37;40m", &OutputState::ansiWhite};
constexpr Palette kLightBlue{colour::kLightBlue, "[1;34;40m",
                             &OutputState::ansiLightBlue};
constexpr Palette kLightGreen{colour::kLightGreen, "[1;32;40m",
                              &OutputState::ansiLightGreen};
constexpr Palette kLightRed{colour::kLightRed, "[1;31;40m", &OutputState::ansiLightRed};
constexpr Palette kYellow{colour::kYellow, "[1;33;40m", &OutputState::ansiYellow};
constexpr Palette kBrightWhite{colour::kBrightWhite, "[1;37;40m",
                               &OutputState::ansiBrightWhite};
// Bright white, the colour of nearly every text, is looked up first.
constexpr Palette kPalettes[] = {kBrightWhite, kRed,      kWhite, kLightBlue,
                                 kLightGreen,  kLightRed, kYellow};

// The colour routine of `foreground`: bright white's for a colour without
// one of its own.
const Palette& PaletteOf(colour::PcColour foreground) {
  for (const Palette& palette : kPalettes) {
    if (palette.foreground == foreground) return palette;
  }
  return kBrightWhite;
}

}  // namespace

// Only gathers the bytes. They go out when the bound is reached or when SendGathered is called,
// which lets a whole screen travel in one write.
void Door::SendToModem(std::string_view bytes) {
  if (bytes.empty() || !line_.IsOpen()) return;
  line_.Gather(bytes);
  if (line_.Gathered() >= kMostGathered) SendGathered();
}

void Door::SendLineToModem(std::string_view text) {
  if (!line_.IsOpen()) return;
  line_.Gather(text);
  line_.Gather(session.CR);
  if (line_.Gathered() >= kMostGathered) SendGathered();
}

void Door::SendGathered() {
  // A screen is done: the next piece of text reads the clock and the line
  // anew.
  ReadAnew();
  if (line_.Gathered() == 0) return;
  if (!line_.IsOpen() || lineAbandoned_) {
    // The visit is ending without the caller: what CTS lets through goes as
    // far as the line takes it at once.
    const std::string bytes = line_.TakeGathered();
    if (CtsOn()) line_.Send(bytes);
    return;
  }
  if (inCtsWait_ && !CtsOn()) return;  // a wait inside the CTS wait
  WaitForCts();
  // An action that ran in the CTS wait may have sent them already.
  line_.SendGathered();
  WaitUntilSent();
}

void Door::WriteLocal(std::string_view text) { platform_.screen.Write(text); }

void Door::WriteLocalLine(std::string_view text) {
  if (!text.empty()) platform_.screen.Write(text);
  platform_.screen.NewLine();
}

void Door::Emit() {
  Session& s = session;
  RunChecks(Checkpoint::kBeforeLine);
  const bool lineEnd = !s.output.noLineEnd;
  s.output.noLineEnd = false;
  if (lineEnd) {
    ++s.output.lineCount;
    WriteLocalLine(s.output.OutText);
  } else {
    WriteLocal(s.output.OutText);
  }
  if (!s.localMode) {
    SendToModem(s.output.pendingAnsi);
    s.output.pendingAnsi.clear();
    if (lineEnd) {
      SendLineToModem(s.output.OutText);
      // The LF is gathered on its own: a full gathering goes out after the
      // CR, as it always has.
      SendToModem(s.LF);
    } else {
      SendToModem(s.output.OutText);
    }
  }
  RunChecks(Checkpoint::kAfterLine);
  s.output.OutText.clear();
  s.output.noLineEnd = false;
}

void Door::ShowColoured() {
  Session& s = session;
  RunChecks(Checkpoint::kBeforeText);
  WriteLocal(s.output.OutText);
  RunChecks(Checkpoint::kAfterLocalText);
  if (!s.localMode) {
    SendToModem(s.output.pendingAnsi);
    SendToModem(s.output.OutText);
  }
  s.output.OutText.clear();
  s.output.pendingAnsi.clear();
}

void Door::ShowInColour(colour::PcColour foreground) {
  const Palette& palette = PaletteOf(foreground);
  platform_.screen.SetColour(palette.foreground, colour::kBlack);
  session.output.pendingAnsi = session.output.*palette.field;
  ShowColoured();
}

// PlaceCursor takes its escape character from ansiEsc, so filling it turns on cursor placement as
// well as colour.
void Door::SetupColour() {
  session.output.ansiEsc = std::string(1, kEsc);
  for (const Palette& palette : kPalettes) {
    session.output.*palette.field = kEsc + std::string(palette.sequence);
  }
}

void Door::SetupMono() {
  session.output.ansiEsc.clear();
  for (const Palette& palette : kPalettes) (session.output.*palette.field).clear();
}

void Door::WriteInColour(colour::PcColour foreground, std::string_view text) {
  session.output.OutText.assign(text);  // into the buffer the last text left
  ShowInColour(foreground);
}

// Clears OutText first, so text that was set but never written is dropped.
void Door::EndLine() {
  session.output.OutText.clear();
  Emit();
}

// The form feed goes through Emit, so a line end follows it and it counts as a line.
void Door::ClearScreen() {
  session.output.OutText = session.FF;
  Emit();
  DrawStatusBar();
}

// Row 8, column 1 goes out as ESC[8;1H. An empty escape sends the caller nothing, but the local
// cursor still moves.
void Door::PlaceCursorWith(std::string_view escape, int row, int column) {
  Session& s = session;
  if (!escape.empty()) {
    s.output.pendingAnsi = std::string(escape) + "[" + std::to_string(row) + ";" +
                           std::to_string(column) + "H";
  }
  s.output.noLineEnd = true;
  s.output.OutText.clear();
  Emit();
  // Comes after Emit, whose checks may write to the local screen and move its cursor.
  platform_.screen.MoveTo(row, column);
}

void Door::PlaceCursor(int row, int column) {
  PlaceCursorWith(session.output.ansiEsc, row, column);
}

void Door::PlaceCursorEvenInMonochrome(int row, int column) {
  PlaceCursorWith(std::string(1, kEsc), row, column);
}

void Door::Beep() {
  // Sent as a pending sequence, the bell goes out ahead of the line end.
  session.output.pendingAnsi = "\a";
  EndLine();
}

}  // namespace sgpt
