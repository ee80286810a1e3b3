#include "platform/term/terminal_painter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "testing/terminal_model.h"

namespace sgpt {
namespace {

TerminalCapabilities Xterm() { return XtermCapabilities(); }
TerminalCapabilities Vt100() { return Vt100Capabilities(); }

std::string Paint(TerminalPainter& painter, const TextScreen& screen, int rows,
                  int columns) {
  std::string out;
  painter.Paint(screen, rows, columns, out);
  return out;
}

TEST(TerminalPainterTest, FirstPaintDrawsEveryCellThenOnlyChanges) {
  TerminalPainter painter(Xterm(), AsciiGlyphs());
  TextScreen screen;
  screen.Write("Hi");
  // Nothing is known of the terminal: one absolute move, every attribute
  // and colour, the cursor made visible; blanks to the edge cleared by el.
  EXPECT_EQ(Paint(painter, screen, 3, 10),
            "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40mHi\x1b[K"
            "\r\n\x1b[K\r\n\x1b[K"
            "\x1b[1;3H\x1b[?12l\x1b[?25h\x1b(B\x1b[m");

  EXPECT_EQ(Paint(painter, screen, 3, 10), "");

  screen.MoveTo(1, 1);
  screen.Write("J");
  screen.MoveTo(1, 3);
  screen.Write("!");
  screen.SetColour(12, 1);  // light red on blue: bold red on blue
  screen.MoveTo(2, 4);
  screen.Write("Z");
  // Back along the row by column address; the unchanged 'i' is sent again
  // rather than stepped over (one byte against four); colours only where
  // they change, after sgr has set them back.
  EXPECT_EQ(Paint(painter, screen, 3, 10),
            "\x1b[1G\x1b[37m\x1b[40mJi!"
            "\x1b[2;4H\x1b(B\x1b[0;1m\x1b[31m\x1b[44mZ"
            "\x1b(B\x1b[m");
}

TEST(TerminalPainterTest, AfterTheLastColumnTheCursorIsPlacedAnew) {
  struct Case {
    const char* name;
    bool autoMargin;
    const char* expected;
  };
  // "ABCD" fills row 1 of a 4-column terminal; "E" starts row 2. With
  // auto-margin the cursor may have wrapped or be waiting at the margin.
  const Case cases[] = {
      {"auto-margin: an absolute move", true,
       "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40mABCD\x1b[2;1HE"},
      {"no auto-margin: the cursor stays on the margin", false,
       "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40mABCD\r\nE"},
  };
  for (const Case& c : cases) {
    TerminalCapabilities capabilities = Xterm();
    capabilities.autoMargin = c.autoMargin;
    capabilities.clearToEnd.clear();
    TerminalPainter painter(capabilities, AsciiGlyphs());
    TextScreen screen;
    screen.Write("ABCD");
    screen.MoveTo(2, 1);
    screen.Write("E");
    screen.MoveTo(3, 1);
    screen.SetCursorVisible(false);
    // With auto-margin, the bottom-right blank goes out with it switched off.
    std::string corner = c.autoMargin ? "  \x1b[?7l \x1b[?7h" : "   ";
    EXPECT_EQ(Paint(painter, screen, 2, 4),
              std::string(c.expected) + corner + "\x1b[?25l\x1b(B\x1b[m")
        << c.name;
  }
}

TEST(TerminalPainterTest, BottomRightCellNeverScrolls) {
  struct Case {
    const char* name;
    TerminalCapabilities capabilities;
    const char* expected;
  };
  TerminalCapabilities noMarginSwitch = Xterm();
  noMarginSwitch.autoMarginOff.clear();
  noMarginSwitch.autoMarginOn.clear();
  TerminalCapabilities insertCharacter = noMarginSwitch;
  insertCharacter.insertModeOn.clear();
  insertCharacter.insertModeOff.clear();
  insertCharacter.insertCharacter = "\x1b[@";
  TerminalCapabilities insertCharacters = insertCharacter;
  insertCharacters.insertCharacter.clear();
  TerminalCapabilities nothing = insertCharacters;
  nothing.insertCharacters.clear();
  TerminalCapabilities noAutoMargin = nothing;
  noAutoMargin.autoMargin = false;
  // The first paint drew 'Y' left of the corner; where the corner's
  // drawing leaves the cursor is not known, so it takes an absolute move.
  const Case cases[] = {
      {"auto-margin switched off for the corner", Xterm(),
       "\x1b[2;4H\x1b[37m\x1b[40m\x1b[?7lX\x1b[?7h\x1b(B\x1b[m"},
      {"drawn to the left, pushed in by insert mode", noMarginSwitch,
       "\x1b[2;3H\x1b[37m\x1b[40mX\x1b[3G\x1b[4hY\x1b[4l\x1b(B\x1b[m"},
      {"pushed in by ich1", insertCharacter,
       "\x1b[2;3H\x1b[37m\x1b[40mX\x1b[3G\x1b[@Y\x1b(B\x1b[m"},
      {"pushed in by ich", insertCharacters,
       "\x1b[2;3H\x1b[37m\x1b[40mX\x1b[3G\x1b[1@Y\x1b(B\x1b[m"},
      {"no safe way: the corner is left out", nothing, ""},
      {"no auto-margin: drawn where the cursor stays", noAutoMargin,
       "\x1b[37m\x1b[40mX\x1b(B\x1b[m"},
  };
  for (const Case& c : cases) {
    TerminalPainter painter(c.capabilities, AsciiGlyphs());
    TextScreen screen;
    screen.SetCursorVisible(false);
    screen.MoveTo(2, 3);
    screen.Write("Y");
    Paint(painter, screen, 2, 4);
    screen.MoveTo(2, 4);
    screen.Write("X");
    EXPECT_EQ(Paint(painter, screen, 2, 4), c.expected) << c.name;
  }
}

TEST(TerminalPainterTest, WithoutSgrOrColoursAttributesAreSwitchedOneByOne) {
  TerminalPainter painter(Vt100(), AsciiGlyphs());
  TextScreen screen;
  screen.SetColour(15, 0);  // bright: bold
  screen.Write("A");
  screen.SetColour(7, 1);  // any background but black: reverse
  screen.Write("B");
  screen.SetColour(23, 0);  // blinking
  screen.Write("C");
  screen.SetColour(7, 0);
  screen.Write("\xDA\xC4\xBF");
  // Turning an attribute off takes sgr0, which also ends line drawing; the
  // blanks after are in normal attributes, so el clears them.
  EXPECT_EQ(Paint(painter, screen, 1, 10),
            "\x1b[1;1H\x1b[m\x0f\x1b[1mA\x1b[m\x0f\x1b[7mB\x1b[m\x0f\x1b[5mC"
            "\x1b[m\x0f\x0elqk\x0f\x1b[K");
}

// Without sgr, bold is turned off by sgr0; where sgr0 leaves line drawing
// on (xterm-r6, xterm-color), the painter must end it itself before plain
// text.
TEST(TerminalPainterTest, TurningBoldOffEndsLineDrawingWhereSgr0DoesNot) {
  const TerminalCapabilities capabilities = XtermR6Capabilities();
  TerminalPainter painter(capabilities, AsciiGlyphs());
  TextScreen screen;
  screen.SetColour(15, 0);  // bright: bold
  screen.Write("\xDA\xC4");
  screen.SetColour(7, 0);
  screen.Write("ab\xBF");
  TerminalModel terminal(2, 10);
  terminal.Feed(Paint(painter, screen, 2, 10));
  EXPECT_EQ(DifferenceFromScreen(terminal, screen, capabilities, AsciiGlyphs()), "");
  EXPECT_FALSE(terminal.At(1, 3).lineDrawing);
  EXPECT_TRUE(terminal.At(1, 5).lineDrawing);
}

TEST(TerminalPainterTest, LineDrawingIsSwitchedAroundItsGlyphs) {
  TerminalPainter painter(Xterm(), AsciiGlyphs());
  TextScreen screen;
  screen.SetCursorVisible(false);
  Paint(painter, screen, 2, 10);
  screen.MoveTo(1, 1);
  screen.Write("a\xDA\xC4\xBF\x82\x01");
  EXPECT_EQ(Paint(painter, screen, 2, 10),
            "\x1b[1;1H\x1b[37m\x1b[40ma\x1b(0lqk\x1b(B\xc3\xa9?\x1b(B\x1b[m");
}

TEST(TerminalPainterTest, WithoutMoveInAttributesMovesInNormalAttributes) {
  TerminalCapabilities capabilities = Xterm();
  capabilities.moveInAttributes = false;
  TerminalPainter painter(capabilities, AsciiGlyphs());
  TextScreen screen;
  screen.SetCursorVisible(false);
  Paint(painter, screen, 3, 10);
  screen.SetColour(2, 0);
  screen.MoveTo(1, 2);
  screen.Write("x");
  screen.MoveTo(3, 5);
  screen.Write("y");
  EXPECT_EQ(
      Paint(painter, screen, 3, 10),
      "\x1b[1;2H\x1b[32m\x1b[40mx\x1b(B\x1b[m\x1b[3;5H\x1b[32m\x1b[40my\x1b(B\x1b[m");
}

TEST(TerminalPainterTest, SmallTerminalShowsWhatFitsAndRedrawShowsTheRest) {
  TerminalPainter painter(Xterm(), AsciiGlyphs());
  TextScreen screen;
  screen.Write("top");
  screen.MoveTo(3, 8);
  screen.Write("far");  // columns 8 to 10: beyond a 6-column terminal
  // The cursor, at column 11, does not fit: hidden. Three blanks are
  // cheaper than el.
  EXPECT_EQ(Paint(painter, screen, 3, 6),
            "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40mtop   \x1b[2;1H\x1b[K\r\n\x1b[K"
            "\x1b[?25l\x1b(B\x1b[m");
  // Nothing drawn where nothing changed, even out of sight.
  EXPECT_EQ(Paint(painter, screen, 3, 6), "");

  std::string out;
  painter.Redraw(3, 12, out);
  EXPECT_EQ(out,
            "\x1b[H\x1b[2J\x1b[1;1H\x1b[37m\x1b[40mtop\x1b[K\r\n\x1b[K"
            "\r\n       far \x1b[?7l \x1b[?7h\x1b[3;11H\x1b[?12l\x1b[?25h\x1b(B\x1b[m");
}

TEST(TerminalPainterTest, ReleaseGivesTheTerminalBackAndForgetsIt) {
  TerminalPainter painter(Xterm(), AsciiGlyphs());
  TextScreen screen;
  screen.SetCursorVisible(false);
  screen.Write("x");
  Paint(painter, screen, 1, 4);
  std::string out;
  painter.Release(out);
  EXPECT_EQ(out, "\x1b[39;49m\x1b(B\x1b[m\x1b[?12l\x1b[?25h");
  // Everything again, as on a terminal nothing is known of.
  EXPECT_EQ(
      Paint(painter, screen, 1, 4),
      "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40mx  \x1b[?7l \x1b[?7h\x1b[?25l\x1b(B\x1b[m");
}

TEST(TerminalPainterTest, ModelBytesOnlyEverGoOutAsGlyphs) {
  TerminalPainter painter(Xterm(), AsciiGlyphs());
  TextScreen screen;
  std::string bytes;
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 7 && byte != 10 && byte != 12 && byte != 13 && byte != 28 && byte != 29) {
      bytes += static_cast<char>(byte);
    }
  }
  screen.Write(bytes);
  std::string out = Paint(painter, screen, 25, 80);
  // Only the capabilities' own escapes and CR LF moves: none of the model's
  // control bytes, no ESC that does not start one of the painter's strings.
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c == 0x1b) {
      EXPECT_TRUE(out.compare(i, 2, "\x1b[") == 0 || out.compare(i, 2, "\x1b(") == 0)
          << "at " << i;
    } else if (c < 0x20 || c == 0x7F) {
      EXPECT_TRUE(c == '\r' || c == '\n') << "byte " << int{c} << " at " << i;
    }
  }
}

// Random screens, each painted over the one before, on terminals of several
// kinds and sizes: after every paint the terminal shows the screen.
TEST(TerminalPainterTest, RandomFramePairsPaintToTheScreen) {
  struct Terminal {
    const char* name;
    TerminalCapabilities capabilities;
    int rows, columns;
  };
  TerminalCapabilities noMarginSwitch = Xterm();
  noMarginSwitch.autoMarginOff.clear();
  noMarginSwitch.autoMarginOn.clear();
  TerminalCapabilities noMoves = Xterm();
  noMoves.columnAddress.clear();
  noMoves.moveInAttributes = false;
  TerminalCapabilities noBackColourErase = Xterm();
  noBackColourErase.backColourErase = false;
  const Terminal terminals[] = {
      {"xterm", Xterm(), 25, 80},
      {"xterm-16color", Xterm16Capabilities(), 25, 80},
      {"vt100", Vt100(), 25, 80},
      {"xterm, small", Xterm(), 10, 30},
      {"xterm, no margin switch", noMarginSwitch, 25, 80},
      {"xterm, no hpa nor msgr", noMoves, 25, 80},
      {"xterm, no bce", noBackColourErase, 25, 80},
      {"xterm, 24 rows", Xterm(), 24, 80},
      {"vt100, wide", Vt100(), 30, 132},
      {"xterm-r6", XtermR6Capabilities(), 24, 80},
      {"xterm-16color, one column short", Xterm16Capabilities(), 25, 79},
  };
  const GlyphTable glyphs = AsciiGlyphs();
  std::mt19937 random(1992);
  auto below = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  const std::string alphabet = std::string("  abcXYZ.:\xDA\xC4\xBF\x82\x01\xDB") + '\0';
  auto change = [&](TextScreen& screen) {
    // A few changes, from one cell to many lines, in a few colours.
    for (int count = below(12); count >= 0; --count) {
      screen.SetColour(below(4) == 0 ? below(32) : 7 + 8 * below(2),
                       below(3) == 0 ? below(16) : 0);
      screen.MoveTo(1 + below(25), 1 + below(80));
      std::string text(static_cast<size_t>(below(4) == 0 ? below(300) : below(12)), ' ');
      for (char& c : text) c = alphabet[below(static_cast<int>(alphabet.size()))];
      if (below(6) == 0) text += "\r\n";
      if (below(40) == 0) text = "\f";
      screen.Write(text);
    }
    screen.SetCursorVisible(below(5) != 0);
  };
  for (const Terminal& t : terminals) {
    SCOPED_TRACE(t.name);
    const TerminalDescription description(t.capabilities, glyphs);
    TerminalState state;
    TerminalModel terminal(t.rows, t.columns, t.capabilities.backColourErase);
    TextScreen screen;
    for (int frame = 0; frame < 80; ++frame) {
      // From the same frame, another screen than the one the paints go on
      // with: the bytes depend on the two frames alone.
      TextScreen other = screen;
      change(other);
      TerminalModel otherTerminal = terminal;
      otherTerminal.Feed(PaintFrame(description, state, &other, t.rows, t.columns).bytes);
      ASSERT_EQ(DifferenceFromScreen(otherTerminal, other, t.capabilities, glyphs), "")
          << "frame " << frame << ", the other screen";

      change(screen);
      PaintedFrame painted = PaintFrame(description, state, &screen, t.rows, t.columns);
      terminal.Feed(painted.bytes);
      state = painted.state;
      ASSERT_EQ(DifferenceFromScreen(terminal, screen, t.capabilities, glyphs), "")
          << "frame " << frame;
    }
    PaintedFrame redrawn = PaintFrame(description, state, nullptr, t.rows, t.columns);
    terminal.Feed(redrawn.bytes);
    EXPECT_EQ(DifferenceFromScreen(terminal, screen, t.capabilities, glyphs), "")
        << "redraw";
    TerminalModel released = terminal;
    released.Feed(ReleaseTerminal(description, redrawn.state));
    EXPECT_TRUE(released.InNormalState());
    EXPECT_TRUE(released.cursorVisible());
  }
}

}  // namespace
}  // namespace sgpt
