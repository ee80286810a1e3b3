// The caller's time limit, the last-minutes warnings and the status bar.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "door/door.h"

namespace sgpt {
namespace {

constexpr int kStatusRow = 24;
constexpr int kLegendRow = 25;
constexpr int kTextAreaBottom = 23;
constexpr int kFigureColumn = 76;
constexpr int kWarningZoneSeconds = 180;
constexpr colour::PcColour kBarForeground = colour::kBlue;
constexpr colour::PcColour kBarBackground = colour::kBrightWhite;
const std::string kBarBlanks(79, ' ');

// Writes what of `text` fits from the cursor up to column 80 and drops the
// rest: the bar's rows must never wrap, or the screen would scroll them away.
void WriteOnBar(TextScreen& screen, std::string_view text) {
  const int room = TextScreen::kColumns + 1 - screen.column();
  if (room > 0) screen.Write(text.substr(0, static_cast<size_t>(room)));
}

// The figure in the bar's five columns. One that does not fit shows the bound
// it passes, never its first digits, which read as another number.
std::string BarFigure(int64_t minutes) {
  if (minutes > 9999) return ">9999";
  if (minutes < -9999) return "<-999";
  return NumberItemText(minutes);
}

}  // namespace

int64_t Door::BarMinutes() {
  const int64_t now = TimeOfDaySeconds();
  if (timeLimitFixed_) return (session.time.endSeconds - now) / 60;
  // An error before start-up fixed the end time has none to count down to:
  // the bar shows what the visit would start with, at least 0.
  return std::max<int64_t>(0, (GrantedEndSeconds(now) - now) / 60);
}

const std::string& Door::MinutesFigure() {
  const int64_t minutes = BarMinutes();
  // The text is built again only when the minutes changed, as every line
  // asks for it.
  if (minutes != figure_.minutes) figure_ = {minutes, BarFigure(minutes)};
  return figure_.text;
}

void Door::RefreshMinutes() {
  const std::string& figure = MinutesFigure();
  if (figure != session.time.shownMinutes) DrawMinutesFigure(figure);
}

void Door::DrawMinutesFigure(const std::string& figure) {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  const int row = screen.row();
  const int column = screen.column();
  screen.SetWindow(1, kStatusRow);
  screen.SetCursorVisible(false);
  screen.SetColour(kBarForeground, kBarBackground);
  screen.MoveTo(kStatusRow, kFigureColumn);
  screen.Write("     ");
  screen.MoveTo(kStatusRow, kFigureColumn);
  WriteOnBar(screen, figure);
  screen.SetWindow(1, kTextAreaBottom);
  screen.MoveTo(row, column);
  screen.SetCursorVisible(true);
  s.time.shownMinutes = figure;
  screen.SetColour(colour::kYellow, colour::kBlack);
}

void Door::CheckTimeLimit() {
  if (timeLimitFixed_ && TimeOfDaySeconds() > session.time.endSeconds) EndPastTheLimit();
}

void Door::EndPastTheLimit() {
  Session& s = session;
  ShowInColour(colour::kLightRed);
  const std::string message = "TIME LIMIT EXCEEDED!";
  WriteLocalLine(message);
  if (!s.localMode) {
    SendToModem(message + s.CR + s.LF);
  }
  ExitOnTimeLimit();
}

void Door::CheckTimeWarning() {
  Session& s = session;
  const int64_t now = TimeOfDaySeconds();
  if (!timeLimitFixed_ || now <= s.time.endSeconds - kWarningZoneSeconds) return;
  const int64_t minutes = (s.time.endSeconds - now) / 60;
  if (minutes != s.time.warnedMinutes) WarnOfMinutesLeft(minutes);
}

void Door::WarnOfMinutesLeft(int64_t minutes) {
  Session& s = session;
  const std::string warning =
      "** You have" + NumberItemText(minutes) + " minutes remaining! **";
  WriteLocalLine(warning);
  s.time.warnedMinutes = static_cast<int>(minutes);
  if (!s.localMode) {
    SendToModem(warning + s.CR + s.LF);
    SendToModem("\a");
  }
  Emit();
}

void Door::DrawStatusBar() {
  Session& s = session;
  TextScreen& screen = platform_.screen;
  screen.SetWindow(1, TextScreen::kRows);
  screen.ClearWindow();
  screen.MoveTo(kStatusRow, 1);
  screen.SetCursorVisible(false);
  screen.SetColour(kBarForeground, kBarBackground);
  screen.Write(kBarBlanks);
  s.time.shownMinutes = MinutesFigure();
  const std::string title = s.productName + " " + s.versionText;
  int titleColumn = (79 - static_cast<int>(title.size())) / 2;
  screen.MoveTo(kStatusRow, 2);
  WriteOnBar(screen, s.callerName);
  if (screen.column() > titleColumn) titleColumn = screen.column() + 1;
  if (titleColumn <= TextScreen::kColumns) {
    screen.MoveTo(kStatusRow, titleColumn);
    WriteOnBar(screen, title);
  }
  screen.MoveTo(kStatusRow, 60);
  WriteOnBar(screen, "(" + s.line.baudText + ")");
  screen.MoveTo(kStatusRow, kFigureColumn);
  WriteOnBar(screen, s.time.shownMinutes + " ");
  screen.NewLine();
  screen.MoveTo(kLegendRow, 1);
  screen.SetColour(kBarForeground, kBarBackground);
  s.output.OutText = kBarBlanks;
  screen.Write(s.output.OutText);
  screen.MoveTo(kLegendRow, 2);
  screen.Write("[Alt-D]=Drop to DOS");
  screen.MoveTo(kLegendRow, 24);
  screen.Write("[F10]=Return to BBS");
  screen.MoveTo(kLegendRow, 49);
  screen.Write("[F7]=Chat On");
  screen.MoveTo(kLegendRow, 63);
  screen.Write("[F2]=User's Stats ");
  // A figure of four digits reaches column 80; the bar's last blank must not
  // cover its last digit.
  if (kFigureColumn + static_cast<int>(s.time.shownMinutes.size()) <=
      TextScreen::kColumns) {
    screen.MoveTo(kStatusRow, TextScreen::kColumns);
    screen.Write(" ");
  }
  screen.SetWindow(1, kTextAreaBottom);
  // The blanks still in OutText go out in yellow and end a line on both
  // screens.
  ShowInColour(colour::kYellow);
  EndLine();
  screen.MoveTo(1, 1);
  screen.SetCursorVisible(true);
}

void Door::AddFiveMinutes() {
  session.time.endSeconds += 300;
  RefreshMinutes();
}

void Door::TakeFiveMinutes() {
  session.time.endSeconds -= 300;
  RefreshMinutes();
}

}  // namespace sgpt
