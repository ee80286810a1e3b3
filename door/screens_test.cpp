// Whole visits as a remote caller receives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_routines.h"
#include "platform/term/caller_terminal.h"
#include "testing/caller_terminal_model.h"
#include "testing/door_harness.h"
#include "testing/terminal_model.h"

namespace sgpt {
namespace {

const std::string kBlanks79(79, ' ');

// The keys of a visit that saves a one-line listing of the board `name`:
// title, intro, menu choice 1, the form, the review's yes and the last
// screens.
std::string SavingVisitKeys(std::string_view name) {
  return "\r\r1\r" + std::string(name) +
         "\rn\rEastvale, ST\r24 hours\r555-0100\rSam Sysop\rFiles and doors\rSince "
         "1989\rWildcat\r2400\r19200\ry\r\r\r\r";
}

// Runs that visit to its end for a caller whose terminal the settings name
// (ANSI-BBS, code page 437): the stream and bulletins the others are held to.
void RunSavingVisit(DoorHarness& h, std::string_view name) {
  h.SetUpRemoteCaller();
  h.dir.MakeDir("BULL");
  h.line.CallerTypes(SavingVisitKeys(name));
  ASSERT_EQ(h.Run("SGPT.CFG"), 0);
}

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
// UTF-8 caller; before it the terminal probe, unless the settings or a BBS
// terminal's name said everything. The fake line answers no probe.
TEST(DoorVisit, EachCallersTerminalGetsTheStreamItNeeds) {
  struct Case {
    const char* name;
    CallerTerminalSettings settings;
    CallerTerminalHint hint;
    CallerTerminal terminal;
    bool probed;
  };
  const CallerTerminal ansiBbs{}, vtUtf8{Kind::kVt, Charset::kUtf8};
  const Case cases[] = {
      {"telnet XTERM-256COLOR", {}, {Source::kTelnet, "XTERM-256COLOR"}, vtUtf8, true},
      {"telnet ANSI", {}, {Source::kTelnet, "ANSI"}, ansiBbs, false},
      {"telnet refusing", {}, {Source::kTelnet, ""}, ansiBbs, true},
      {"standard I/O with TERM=xterm",
       {},
       {Source::kStandardIo, "xterm"},
       {Kind::kVt, Charset::kCp437},
       true},
      {"a serial line", {}, {}, ansiBbs, true},
      {"the settings over the telnet client",
       {"ansi-bbs", Charset::kUtf8},
       {Source::kTelnet, "xterm"},
       {Kind::kAnsiBbs, Charset::kUtf8},
       false},
      {"the settings over TERM",
       {"vt100", Charset::kUtf8},
       {Source::kStandardIo, "syncterm"},
       vtUtf8,
       false},
  };
  DoorHarness reference;
  reference.SetUpRemoteCaller();
  reference.line.CallerTypes("\r\r3\rY\r");
  ASSERT_EQ(reference.Run("SGPT.CFG"), 0);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    DoorHarness h(test.settings);
    h.line.terminalHint = test.hint;
    h.SetUpRemoteCaller();
    h.line.CallerTypes("\r\r3\rY\r");
    EXPECT_EQ(h.Run("SGPT.CFG"), 0);
    EXPECT_EQ(h.callerLine.terminal(), test.terminal);
    EXPECT_EQ(h.line.sent, std::string(test.probed ? kTerminalProbe : "") +
                               ForCallerTerminal(reference.line.sent, test.terminal));
  }
}

// A VT caller on UTF-8 saves a listing, the board's name typed in UTF-8 with
// the cursor keys pressed in it.
TEST(DoorVisit, AVtCallerOnUtf8SeesEveryScreenClearAndSavesCodePage437) {
  DoorHarness reference;
  RunSavingVisit(reference, "Caf\x82 Owl");

  DoorHarness h(CallerTerminalSettings{});
  h.line.terminalHint = {Source::kTelnet, "XTERM-256COLOR"};
  h.SetUpRemoteCaller();
  h.dir.MakeDir("BULL");
  h.line.CallerTypes(SavingVisitKeys("Caf\xC3\xA9\x1B[D\x1B[C\x1BOD Owl"));
  ASSERT_EQ(h.Run("SGPT.CFG"), 0);

  for (const char* name : {"BULL/BULL1.SCR", "BULL/BULL1.BBS"}) {
    SCOPED_TRACE(name);
    const std::string bulletin = h.dir.ReadFile(name);
    EXPECT_NE(bulletin.find("Caf\x82 Owl"), std::string::npos);
    EXPECT_EQ(bulletin, reference.dir.ReadFile(name));
  }
  ASSERT_TRUE(h.line.sent.starts_with(kTerminalProbe));
  const std::string sent = h.line.sent.substr(kTerminalProbe.size());
  EXPECT_EQ(sent, ForCallerTerminal(reference.line.sent, {Kind::kVt, Charset::kUtf8}));
  EXPECT_NE(sent.find("\xE2\x95\x94" /* the menu's corner */), std::string::npos);
  EXPECT_NE(sent.find("Caf\xC3\xA9 Owl"), std::string::npos);  // the echo and review

  // Read back on a terminal: once each screen's clear has gone out, nothing
  // of the screen before it is left and the cursor is home.
  TerminalModel terminal(TextScreen::kRows, TextScreen::kColumns);
  const std::string clear = "\f\x1B[H\x1B[2J";
  size_t fed = 0, screens = 0;
  for (size_t at = sent.find('\f'); at != std::string::npos;
       at = sent.find('\f', at + 1)) {
    SCOPED_TRACE("screen " + std::to_string(++screens));
    const size_t end = std::min(at + clear.size(), sent.size());
    terminal.Feed(std::string_view(sent).substr(fed, end - fed));
    fed = end;
    for (int row = 1; row <= terminal.rows(); ++row) {
      for (int column = 1; column <= terminal.columns(); ++column) {
        ASSERT_EQ(terminal.At(row, column).text, " ") << row << "," << column;
      }
    }
    EXPECT_EQ(terminal.row(), 1);
    EXPECT_EQ(terminal.column(), 1);
  }
  terminal.Feed(std::string_view(sent).substr(fed));
  EXPECT_GE(screens, 6u);
  EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
}

// Callers' terminals as they answer the probe, each through a whole visit
// that saves a listing: every screen starts on a cleared screen, the boxes
// and letters show as the terminal can show them, and what the caller typed
// (é, ½ and █, with cursor keys pressed among them) reaches both bulletins
// as the code page 437 the caller meant.
TEST(DoorVisit, EachTerminalAsItAnswersSeesWholeScreensAndSavesWhatWasMeant) {
  using Clears = CallerTerminalModel::Clears;
  using Decodes = CallerTerminalModel::Decodes;
  const std::string cp437Name = "Caf\x82\x1B[D\x1B[C Owls \xAB \xDB";
  const std::string meant = "Caf\x82 Owls \xAB \xDB";
  struct Case {
    const char* name;
    Clears clears;
    Decodes decodes;
    bool answers;
    // What the line says of the terminal, as a source and a name: a table
    // of strings in its hints trips GCC 12's maybe-uninitialized in Release.
    Source hintSource;
    const char* hintName;
    const char* graphics;
    std::string typed;
    std::string stored;
    const char* decision;
  };
  const Case cases[] = {
      {"UTF-8 VT on a serial line", Clears::kOnSequenceOnly, Decodes::kUtf8, true,
       Source::kNone, "", "GR", "Caf\xC3\xA9\x1B[D\x1B[C Owls \xC2\xBD \xE2\x96\x88",
       meant, "VT, UTF-8, measured"},
      {"8-bit code page 437 VT announcing xterm", Clears::kOnSequenceOnly,
       Decodes::kCp437, true, Source::kTelnet, "xterm", "GR", cp437Name, meant,
       "VT, code page 437, measured"},
      {"7-bit VT100", Clears::kOnSequenceOnly, Decodes::kSevenBit, true, Source::kTelnet,
       "vt100", "GR", "Cafe\x1B[D Owls 1/2 #", "Cafe Owls 1/2 #", "VT, ASCII, measured"},
      {"ANSI-BBS on code page 437", Clears::kOnFormFeed, Decodes::kCp437, true,
       Source::kNone, "", "GR", cp437Name, meant, "ANSI-BBS, code page 437, measured"},
      {"never answering", Clears::kOnFormFeed, Decodes::kCp437, false, Source::kNone, "",
       "GR", cp437Name, meant, "ANSI-BBS, code page 437, by default"},
      {"announcing NG", Clears::kOnFormFeed, Decodes::kCp437, true, Source::kNone, "",
       "NG", cp437Name, meant, "ANSI-BBS, code page 437, by default"},
  };
  // The bulletins as a caller who gave the settings saves them.
  DoorHarness reference;
  RunSavingVisit(reference, cp437Name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(CallerTerminalSettings{});
    h.line.terminalHint = {c.hintSource, c.hintName};
    h.SetUpRemoteCaller(c.graphics);
    h.dir.MakeDir("BULL");
    CallerTerminalModel terminal(c.clears, c.decodes, c.answers);
    // The terminal answers what reached it whenever the door waits.
    size_t fed = 0;
    const std::function<void()> advance = h.wait.onWait;
    h.wait.onWait = [&] {
      if (fed == 0 && !h.line.sent.empty()) {
        h.line.CallerTypes(terminal.Feed(h.line.sent));
        fed = h.line.sent.size();
      }
      advance();
    };
    h.line.CallerTypes(SavingVisitKeys(c.typed));
    ASSERT_EQ(h.Run("SGPT.CFG"), 0);
    EXPECT_EQ(h.callerLine.TerminalDecisionText(), c.decision);
    for (const char* name : {"BULL/BULL1.SCR", "BULL/BULL1.BBS"}) {
      const std::string bulletin = h.dir.ReadFile(name);
      EXPECT_NE(bulletin.find(c.stored), std::string::npos) << name;
      if (c.stored == meant) {
        EXPECT_EQ(bulletin, reference.dir.ReadFile(name)) << name;
      }
    }
    const bool probed = std::string_view(c.graphics) == "GR";
    EXPECT_EQ(h.line.sent.starts_with(kTerminalProbe), probed);
    EXPECT_EQ(fed, probed ? kTerminalProbe.size() : 0);
    // For an ANSI-BBS caller on code page 437 the probe is all there is more.
    if (probed && c.clears == Clears::kOnFormFeed && c.decodes == Decodes::kCp437) {
      EXPECT_EQ(h.line.sent, std::string(kTerminalProbe) + reference.line.sent);
    }

    // Screen by screen: once a screen's clear is through, nothing of the one
    // before is left.
    const std::string_view sent = std::string_view(h.line.sent).substr(fed);
    const std::string_view clear =
        c.clears == Clears::kOnFormFeed ? "\f" : "\f\x1B[H\x1B[2J";
    size_t at = 0, screens = 0;
    for (size_t ff = sent.find('\f'); ff != std::string_view::npos;
         ff = sent.find('\f', ff + 1)) {
      SCOPED_TRACE("screen " + std::to_string(++screens));
      ASSERT_EQ(sent.substr(ff, clear.size()), clear);
      terminal.Feed(sent.substr(at, ff + clear.size() - at));
      at = ff + clear.size();
      ASSERT_TRUE(terminal.Blank());
    }
    terminal.Feed(sent.substr(at));
    EXPECT_GE(screens, 6u);
    EXPECT_TRUE(terminal.unknown().empty()) << terminal.unknown().front();
    const std::vector<std::string>& shown = terminal.shown();
    const auto showed = [&](const char* glyph) {
      return std::find(shown.begin(), shown.end(), glyph) != shown.end();
    };
    if (c.decodes == Decodes::kSevenBit) {
      for (const std::string& glyph : shown)
        ASSERT_TRUE(glyph.size() == 1 && glyph[0] >= 0x20) << glyph;
      EXPECT_TRUE(showed("="));  // the menu's double line
    } else {
      for (const char* glyph : {"╔", "═", "é", "½", "█"})
        EXPECT_TRUE(showed(glyph)) << glyph;
      EXPECT_FALSE(showed("\xEF\xBF\xBD"));  // nothing it could not read
    }
  }
}

// A terminal that answers nothing and types UTF-8 (a board translating the
// door's output for it, but not its input): the UTF-8 of é and ½ is taken as
// those characters, and from that key on the door sends UTF-8 too; the
// settings' code page 437 keeps the screens as they were.
TEST(DoorVisit, AnUnmeasuredCallerTypingUtf8GetsUtf8FromThatKeyOn) {
  DoorHarness reference;
  RunSavingVisit(reference, "Caf\x82 Owls \xAB");
  struct Case {
    const char* name;
    CallerTerminalSettings settings;
    const char* decision;
    bool utf8Review;
  };
  const Case cases[] = {
      {"nothing measured",
       {},
       "ANSI-BBS, by default; UTF-8, from the caller's keys",
       true},
      {"code page 437 set",
       {std::nullopt, Charset::kCp437},
       "ANSI-BBS, by default; code page 437, set",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h(c.settings);
    h.SetUpRemoteCaller();
    h.dir.MakeDir("BULL");
    h.line.CallerTypes(SavingVisitKeys("Caf\xC3\xA9 Owls \xC2\xBD"));
    ASSERT_EQ(h.Run("SGPT.CFG"), 0);
    for (const char* name : {"BULL/BULL1.SCR", "BULL/BULL1.BBS"}) {
      EXPECT_EQ(h.dir.ReadFile(name), reference.dir.ReadFile(name)) << name;
    }
    EXPECT_EQ(h.callerLine.TerminalDecisionText(), c.decision);
    // The review screen's rule, after the name was typed.
    const std::string rule(79, '\xCD');
    const size_t review = reference.line.sent.find(rule);
    ASSERT_NE(review, std::string::npos);
    std::string utf8Rule;
    for (int i = 0; i < 79; ++i) utf8Rule += "\xE2\x95\x90";
    EXPECT_EQ(h.line.sent.find(utf8Rule) != std::string::npos, c.utf8Review);
    EXPECT_EQ(h.line.sent.find(rule) != std::string::npos, !c.utf8Review);
  }
}

// A terminal whose answers come after the wait: they are the escape
// sequences they are, passed over at the prompts, never typed text.
TEST(DoorVisit, AnswersThatComeLateArePassedOverAtThePrompts) {
  DoorHarness reference;
  reference.SetUpRemoteCaller();
  reference.line.CallerTypes("\r\r3\rY\r");
  ASSERT_EQ(reference.Run("SGPT.CFG"), 0);

  DoorHarness h(CallerTerminalSettings{});
  h.SetUpRemoteCaller();
  bool typed = false;
  const std::function<void()> advance = h.wait.onWait;
  h.wait.onWait = [&] {
    if (h.line.sent.size() > kTerminalProbe.size() && !std::exchange(typed, true)) {
      h.line.CallerTypes("\x1B[5;1R\x1B[5;3R\r\x1B[1;1R\r3\rY\r");
    }
    advance();
  };
  ASSERT_EQ(h.Run("SGPT.CFG"), 0);
  EXPECT_EQ(h.callerLine.TerminalDecisionText(), "ANSI-BBS, code page 437, by default");
  EXPECT_EQ(h.line.sent, std::string(kTerminalProbe) + reference.line.sent);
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
