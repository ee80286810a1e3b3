// Whole visits as a remote caller receives them.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/text_routines.h"
#include "platform/term/caller_terminal.h"
#include "testing/door_harness.h"
#include "testing/terminal_model.h"

namespace sgpt {
namespace {

const std::string kBlanks79(79, ' ');

// Builds the exact bytes expected for the title. The CallerStream decides whether colours and
// positions appear, so one builder serves both colour and monochrome callers.
std::string TitleScreen(const CallerStream& c, std::string_view bbsName) {
  struct Row {
    int row, column;
    std::string text;
  };
  const std::string block = "\xDB", lower = "\xDC", upper = "\xDF";
  // Every row is centred on column 40: the first is 15 wide from column 33, the last 13 wide from
  // column 34. A row that changes width must change its column too.
  const std::vector<Row> emblem = {
      {3, 33, block + std::string(13, ' ') + block},
      {4, 33, block + std::string(13, ' ') + block},
      {5, 34, block + std::string(11, ' ') + block},
      {6, 35, block + std::string(9, ' ') + block},
      {7, 36, block + std::string(7, ' ') + block},
      {8, 37, block + lower + lower + " " + lower + lower + block},
      {9, 39, block + " " + block},
      {10, 39, block + " " + block},
      {11, 39, block + " " + block},
      {12, 37, lower + upper + "   " + upper + lower},
      {13, 35, lower + upper + std::string(7, ' ') + upper + lower},
      {14, 34, std::string(13, '\xDF')},
  };
  std::string s = c.BrightWhite() + "\f" + kCrLf + c.Yellow() + kBlanks79 + kCrLf;
  for (const Row& row : emblem) {
    s += c.Place(row.row, row.column) + c.LightBlue() + row.text + kCrLf;
  }
  // This row holds one blank, so it differs from an empty line in the stream. It has no colour
  // sequence before it and keeps the light blue of the emblem.
  s += std::string(" ") + kCrLf;
  s += c.LightGreen() +
       CentreText("Proud to be a partner with Lanternmoor Wish Foundation of Eastvale!") +
       kCrLf;
  s += c.LightRed() +
       CentreText("Making special wishes come true for special kids at a special time!") +
       kCrLf;
  s += std::string(" ") + kCrLf;
  s += c.White() +
       CentreText("Quorvel Systems International and " + std::string(bbsName) +
                  " Presents...") +
       kCrLf;
  s += c.Place(22, 5) + c.PressEnter() + kCrLf;
  return s;
}

// Expects the line ShowIntro writes for BBS type "2". PlaceFixed is static and so can't depend on
// the caller: its position is expected in a monochrome stream as well.
std::string IntroScreen(const CallerStream& c) {
  return c.Clear() + CallerStream::PlaceFixed(8, 1) + c.LightGreen() +
         CentreText("SIGNPOST") + kCrLf + kCrLf + c.LightBlue() +
         CentreText("Version 2.0") + kCrLf + kCrLf + c.Red() +
         CentreText("A door game for Wildcat Version 3.x & Other BBS'") + kCrLf + kCrLf +
         c.LightGreen() + CentreText("Quorvel Systems International") + kCrLf +
         CallerStream::PlaceFixed(22, 1) + c.PressEnter() + kCrLf;
}

// The answer is the echo of what was typed, directly behind the green sequence, and the line end
// after it is the echo of Enter.
std::string MenuScreen(const CallerStream& c, std::string_view answer) {
  const std::string indent(25, ' ');
  std::string s = c.Clear() + CallerStream::PlaceFixed(8, 26) + c.LightBlue() + "\xC9" +
                  std::string(28, '\xCD') + "\xBB" + kCrLf;
  for (const char* item : {" 1.  Enter A BBS Listing   ", " 2.  Read Instructions     ",
                           " 3.  Return to BBS         "}) {
    s += c.LightBlue() + indent + "\xBA" + c.BrightWhite() + item + c.LightBlue() +
         " \xBA" + kCrLf;
  }
  // One line end closes the border and two make the blank rows. No colour comes before the border,
  // since the door writes it with a plain Emit.
  s += indent + "\xC8" + std::string(28, '\xCD') + "\xBC" + kCrLf + kCrLf + kCrLf;
  s += c.BrightWhite() + std::string(26, ' ') + "Enter your selection ==> " +
       c.LightGreen() + std::string(answer) + kCrLf;
  return s;
}

// Pass the answer as typed: the door compares it in upper case but echoes "y" as "y".
std::string QuitScreen(const CallerStream& c, std::string_view answer) {
  return c.Clear() + CallerStream::PlaceFixed(12, 20) + c.LightBlue() +
         "Do you really want to quit " + c.BrightWhite() + "<Y/N>? " + c.LightGreen() +
         std::string(answer) + kCrLf;
}

// The leading line end leaves a blank row between the answered quit question and this line.
std::string ClosingLine(const CallerStream& c) {
  return std::string(kCrLf) + c.BrightWhite() + "\xAE " + c.LightBlue() +
         "Closing Door and Returning to " + c.LightRed() + "BBS" + c.LightBlue() +
         " ...." + c.BrightWhite() + " \xAF" + kCrLf;
}

// Compares the whole stream, so a single extra or missing byte anywhere in the visit fails the
// test.
TEST(DoorVisit, ColourAndMonochromeCallersReceiveTitleIntroAndMenu) {
  for (bool colour : {true, false}) {
    SCOPED_TRACE(colour ? "colour caller" : "monochrome caller");
    DoorHarness h;
    h.SetUpRemoteCaller(colour ? "GR" : "NG");
    // The two Enters leave the title and the intro, 3 chooses Return to BBS, and Y confirms.
    h.line.CallerTypes("\r\r3\rY\r");
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    const CallerStream c{colour};
    // One clear goes out before the title screen, which then sends a form feed of its own.
    const std::string expected = c.Clear() + TitleScreen(c, "Night Owl") +
                                 IntroScreen(c) + MenuScreen(c, "3") +
                                 QuitScreen(c, "Y") + ClosingLine(c);
    EXPECT_EQ(h.Sent(), expected);
    EXPECT_EQ(h.line.openText, "COM1:2400,N,8,1,CS,DS,CD");
    EXPECT_FALSE(h.line.IsOpen());
    EXPECT_EQ(h.ports.writes, "3FC=01;");  // DTR raised after the close
  }
}

TEST(DoorVisit, RefusedMenuChoiceAndQuitAnswerRingAndRedraw) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  // " 1" is not "1"; "yes" is not "Y"; "n" goes back to the menu.
  h.line.CallerTypes("\r\r 1\r3\ryes\rn\r3\ry\r");
  EXPECT_EQ(h.Run("SGPT.CFG"), 0);
  const CallerStream c;
  // Beep rings by way of EndLine, so each bell carries a line end. The screen that follows starts
  // with its own clear.
  const std::string bell = std::string("\a") + kCrLf;
  const std::string expected = c.Clear() + TitleScreen(c, "Night Owl") + IntroScreen(c) +
                               MenuScreen(c, " 1") + bell + MenuScreen(c, "3") +
                               QuitScreen(c, "yes") + bell + QuitScreen(c, "n") +
                               MenuScreen(c, "3") + QuitScreen(c, "y") + ClosingLine(c);
  EXPECT_EQ(h.Sent(), expected);
}

using Kind = CallerTerminal::Kind;
using Charset = CallerTerminal::Charset;
using Source = CallerTerminalHint::Source;

// The visit of the first test (title, intro, menu, quit) for each caller's
// terminal, told by the line or the host's settings: the stream of an
// ANSI-BBS caller on code page 437, with each FF followed by the clear
// sequence for a VT caller and the code page 437 characters in UTF-8 for a
// UTF-8 caller.
TEST(DoorVisit, EachCallersTerminalGetsTheStreamItNeeds) {
  // The settings are the host's choice, the hint is what the line reports, and the terminal is
  // what the door should conclude from the two.
  struct Case {
    const char* name;
    CallerTerminalSettings settings;
    CallerTerminalHint hint;
    CallerTerminal terminal;
  };
  const CallerTerminal ansiBbs{}, vtUtf8{Kind::kVt, Charset::kUtf8};
  // TERM=xterm gives a VT terminal but leaves the characters on code page 437, while the telnet
  // name XTERM-256COLOR gives UTF-8 as well. Where settings are given, they win over either
  // source.
  const Case cases[] = {
      {"telnet XTERM-256COLOR", {}, {Source::kTelnet, "XTERM-256COLOR"}, vtUtf8},
      {"telnet ANSI", {}, {Source::kTelnet, "ANSI"}, ansiBbs},
      {"telnet refusing", {}, {Source::kTelnet, ""}, ansiBbs},
      {"standard I/O with TERM=xterm",
       {},
       {Source::kStandardIo, "xterm"},
       {Kind::kVt, Charset::kCp437}},
      {"a serial line", {}, {}, ansiBbs},
      {"the settings over the telnet client",
       {"ansi-bbs", Charset::kUtf8},
       {Source::kTelnet, "xterm"},
       {Kind::kAnsiBbs, Charset::kUtf8}},
      {"the settings over TERM",
       {"vt100", Charset::kUtf8},
       {Source::kStandardIo, "syncterm"},
       vtUtf8},
  };
  // A visit with neither settings nor hint, the same as the serial line case. Its stream,
  // converted for each terminal, is the expected result, so the cases check the conversion and not
  // the wording of the screens.
  DoorHarness reference;
  reference.SetUpRemoteCaller();
  reference.line.CallerTypes("\r\r3\rY\r");
  // ASSERT stops here, because the comparisons below mean nothing without a complete reference
  // visit.
  ASSERT_EQ(reference.Run("SGPT.CFG"), 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DoorHarness h(test.settings);
    // Must be set before Run, during which the door settles the caller's terminal.
    h.line.terminalHint = test.hint;
    h.SetUpRemoteCaller();
    h.line.CallerTypes("\r\r3\rY\r");
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    EXPECT_EQ(h.callerLine.terminal(), test.terminal);
    EXPECT_EQ(h.line.sent, ForCallerTerminal(reference.line.sent, test.terminal));
  }
}

// A VT caller on UTF-8 saves a listing, the board's name typed in UTF-8 with
// the cursor keys pressed in it.
TEST(DoorVisit, AVtCallerOnUtf8SeesEveryScreenClearAndSavesCodePage437) {
  // The n takes the single-line path, so there is no node count and only one phone number. The y
  // accepts the review, and the last four Enters answer what comes after it.
  const std::string answers =
      "n\rEastvale, ST\r24 hours\r555-0100\rSam Sysop\rFiles and doors\rSince "
      "1989\rWildcat\r2400\r19200\ry\r\r\r\r";
  DoorHarness reference;
  reference.SetUpRemoteCaller();
  reference.dir.MakeDir("BULL");
  // 0x82 is é in code page 437, the form in which the name must be saved.
  reference.line.CallerTypes("\r\r1\rCaf\x82 Owl\r" + answers);
  ASSERT_EQ(reference.Run("SGPT.CFG"), 0);

  DoorHarness h;
  h.line.terminalHint = {Source::kTelnet, "XTERM-256COLOR"};
  h.SetUpRemoteCaller();
  h.dir.MakeDir("BULL");
  // The same é in UTF-8, followed by cursor left and right and by cursor left in its
  // application-mode form. None of the three may leave a byte in the name or change it.
  h.line.CallerTypes("\r\r1\rCaf\xC3\xA9\x1B[D\x1B[C\x1BOD Owl\r" + answers);
  ASSERT_EQ(h.Run("SGPT.CFG"), 0);

  for (const char* name : {"BULL/BULL1.SCR", "BULL/BULL1.BBS"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = h.dir.ReadFile(name);
    // Checked before the comparison, since two bulletins that both lack the name could still be
    // equal.
    EXPECT_NE(bulletin.find("Caf\x82 Owl"), std::string::npos);
    EXPECT_EQ(bulletin, reference.dir.ReadFile(name));
  }
  const std::string& sent = h.line.sent;
  EXPECT_EQ(sent, ForCallerTerminal(reference.line.sent, {Kind::kVt, Charset::kUtf8}));
  // These three bytes are the UTF-8 form of 0xC9 in code page 437, the first character of the
  // menu's frame.
  EXPECT_NE(sent.find("\xE2\x95\x94" /* the menu's corner */), std::string::npos);
  EXPECT_NE(sent.find("Caf\xC3\xA9 Owl"), std::string::npos);  // the echo and review

  // Read back on a terminal: once each screen's clear has gone out, nothing
  // of the screen before it is left and the cursor is home.
  TerminalModel terminal(TextScreen::kRows, TextScreen::kColumns);
  // A VT terminal treats a form feed as a line feed, so the clearing is done by the two sequences
  // behind it: cursor home, then erase the display.
  const std::string clear = "\f\x1B[H\x1B[2J";
  size_t fed = 0, screens = 0;
  // Each pass feeds the terminal from where the last one stopped up to the end of the next clear,
  // so the check sees the moment before the new screen is drawn.
  for (size_t at = sent.find('\f'); at != std::string::npos;
       at = sent.find('\f', at + 1)) {
    // The screens are counted inside this trace message. Without the line the count would stay 0
    // and the check after the loop would fail.
    SCOPED_TRACE("screen " + std::to_string(++screens));
    const size_t end = std::min(at + clear.size(), sent.size());
    terminal.Feed(std::string_view(sent).substr(fed, end - fed));
    fed = end;
    for (int row = 1; row <= terminal.rows(); ++row) {
      for (int column = 1; column <= terminal.columns(); ++column) {
        // ASSERT ends the test at the first cell left over, instead of reporting every cell of the
        // screen.
        ASSERT_EQ(terminal.At(row, column).text, " ") << row << "," << column;
      }
    }
    EXPECT_EQ(terminal.row(), 1);
    EXPECT_EQ(terminal.column(), 1);
  }
  // Feeds what follows the last clear, so the check for unknown sequences covers the whole stream.
  terminal.Feed(std::string_view(sent).substr(fed));
  // Guards the loop: a stream without form feeds would skip every check in it and pass.
  EXPECT_GE(screens, 6u);
  // The message is built only on failure, when the list has an entry, so front() is never called
  // on an empty one.
  EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
}

TEST(DoorVisit, ConsoleSessionShowsTheMenuOnTheLocalScreen) {
  DoorHarness h;
  h.keyboard.PushText("\r\r");
  h.keyboard.PushText("3\r");
  h.keyboard.PushText("Y\r");
  EXPECT_EQ(h.Run("local"), 0);
  EXPECT_TRUE(h.door.session.localMode);
  EXPECT_EQ(h.door.session.DoorConfig.bbsName, "Your Computer");
  EXPECT_EQ(h.line.opens, 0);
  // Neither count can be negative, so a sum of 0 means that the ports were neither read nor
  // written.
  EXPECT_EQ(h.ports.reads + static_cast<int>(h.ports.writes.size()), 0);
  // The quit screen stays on the local screen with the closing line below it.
  EXPECT_EQ(h.Row(12), std::string(19, ' ') + "Do you really want to quit <Y/N>? Y");
  // The question is on row 12, Enter moves to row 13, and the line end that opens the closing line
  // moves to row 14.
  EXPECT_EQ(h.Row(14), "\xAE Closing Door and Returning to BBS .... \xAF");
}

}  // namespace
}  // namespace sgpt
