/*
 * Checks the text screen model from outside: tests write bytes, move the cursor or set the band,
 * then read back rows, cells and cursor. The fixture gives each test a new screen, and rows
 * labelled with their own number show where a scroll has taken them. Fixed examples cover the
 * wrap, the controls and the band's edges. The last test drives TextScreen and a plain
 * byte-at-a-time model with the same random calls and compares them after each step, so that mixes
 * of runs, controls and scrolls are covered too.
 */
#include "platform/pc/text_screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace sgpt {
namespace {

// A row of 80 characters: `text` followed by blanks.
std::string Row(std::string_view text) {
  // RowText gives all 80 bytes of a row, so an expected text must be padded to the same width;
  // Row("") is 80 blanks.
  std::string row(text);
  row.resize(TextScreen::kColumns, ' ');
  return row;
}

// Fills every row with its own label ("row 1", "row 2", ...) so that moved
// rows can be told apart, then leaves the band at rows 1 to 23 as the door
// keeps it.
class TextScreenTest : public testing::Test {
 protected:
  void LabelAllRows() {
    // The longest label has 6 characters, so no write here reaches column 80 and nothing scrolls.
    // The cursor is left at row 25, column 7.
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      screen.MoveTo(row, 1);
      screen.Write("row " + std::to_string(row));
    }
  }
  std::string Label(int row) { return Row("row " + std::to_string(row)); }

  TextScreen screen;
};

TEST_F(TextScreenTest, StartsBlankWhiteOnBlackWithCursorHome) {
  for (int row = 1; row <= TextScreen::kRows; ++row)
    EXPECT_EQ(screen.RowText(row), Row(""));
  EXPECT_EQ(screen.At(25, 80), (TextScreen::Cell{' ', 7, 0, false}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 25);
}

TEST_F(TextScreenTest, ControlBytesOnOneRow) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string row1;
    int row;
    int column;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\x1DC" would be
  // one escape, not byte 29 and a C. The erase sequence goes from column 4 back to 3, blanks the
  // C, which moves to 4 again, and steps back to 3. The nul case passes its length, as the text
  // would otherwise end at the nul.
  const Case cases[] = {
      {"left overwrites",
       "AB\x1D"
       "C",
       "AC", 1, 3},
      {"left stops at column 1",
       "\x1D\x1D"
       "A",
       "A", 1, 2},
      {"right skips a cell",
       "A\x1C"
       "B",
       "A B", 1, 4},
      {"bell does nothing", "A\aB", "AB", 1, 3},
      {"erase sequence", "ABC\x1D \x1D", "AB", 1, 3},
      {"glyph bytes are stored", std::string("\x01\x08\x1B\x7F\xFF", 5),
       std::string("\x01\x08\x1B\x7F\xFF", 5), 1, 6},
      {"nul is a glyph", std::string("A\0B", 3), std::string("A\0B", 3), 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextScreen fresh;
    fresh.Write(c.bytes);
    EXPECT_EQ(fresh.RowText(1), Row(c.row1));
    EXPECT_EQ(fresh.row(), c.row);
    EXPECT_EQ(fresh.column(), c.column);
  }
}

// A "\r\n" pair would therefore move down two rows, not one.
TEST_F(TextScreenTest, CarriageReturnAndLineFeedEachEndTheLine) {
  screen.Write("one\rtwo\nthree");
  EXPECT_EQ(screen.RowText(1), Row("one"));
  EXPECT_EQ(screen.RowText(2), Row("two"));
  EXPECT_EQ(screen.RowText(3), Row("three"));
  EXPECT_EQ(screen.row(), 3);
  EXPECT_EQ(screen.column(), 6);
}

// The 80th 'a' leaves the wrap pending; 'b' carries it out and lands in row 2, column 1, so after
// 'd' the cursor is at column 4.
TEST_F(TextScreenTest, WrapsAfterColumn80) {
  std::string line(80, 'a');
  screen.Write(line + "bcd");
  EXPECT_EQ(screen.RowText(1), line);
  EXPECT_EQ(screen.RowText(2), Row("bcd"));
  EXPECT_EQ(screen.row(), 2);
  EXPECT_EQ(screen.column(), 4);
}

// The line end uses up the pending wrap instead of adding a second one, or 'b' would land on row
// 3.
TEST_F(TextScreenTest, LineEndAtColumn80WrapsOnlyOnce) {
  screen.Write(std::string(80, 'a') + "\rb");
  EXPECT_EQ(screen.RowText(2), Row("b"));
  EXPECT_EQ(screen.RowText(3), Row(""));
}

// With the wrap pending the cursor still counts as being at column 80. The first 29 only cancels
// the wrap, the blank overwrites column 80 and makes the wrap pending again, and the second 29
// cancels that.
TEST_F(TextScreenTest, EraseAtColumn80StaysOnTheRow) {
  screen.Write(std::string(80, 'a') + "\x1D \x1D");
  EXPECT_EQ(screen.RowText(1), std::string(79, 'a') + " ");
  EXPECT_EQ(screen.RowText(2), Row(""));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 80);
}

TEST_F(TextScreenTest, WritingRow25Column80DoesNotScroll) {
  LabelAllRows();
  screen.MoveTo(25, 1);
  screen.Write(std::string(80, 'z'));
  EXPECT_EQ(screen.RowText(1), Label(1));
  EXPECT_EQ(screen.RowText(25), std::string(80, 'z'));
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 80);

  // The next byte wraps, and on the band's last row that scrolls.
  screen.Write("!");
  EXPECT_EQ(screen.RowText(1), Label(2));
  EXPECT_EQ(screen.RowText(24), std::string(80, 'z'));
  EXPECT_EQ(screen.RowText(25), Row("!"));
}

TEST_F(TextScreenTest, ScrollingMovesOnlyTheBand) {
  LabelAllRows();
  screen.SetWindow(1, 23);
  screen.SetColour(14, 1);
  screen.MoveTo(23, 1);
  // Seven characters cover all of "row 23", then the line end scrolls: old rows 2 to 23 become
  // rows 1 to 22.
  screen.Write("bottom!\r");
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(screen.RowText(row), Label(row + 1));
  EXPECT_EQ(screen.RowText(22), Row("bottom!"));
  EXPECT_EQ(screen.RowText(23), Row(""));
  EXPECT_EQ(screen.RowText(24), Label(24));
  EXPECT_EQ(screen.RowText(25), Label(25));
  // The row opened by the scroll takes the current colour, even in columns that were never
  // written.
  EXPECT_EQ(screen.At(23, 40), (TextScreen::Cell{' ', 14, 1, false}));
  EXPECT_EQ(screen.row(), 23);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TextScreenTest, WrapOnBandBottomScrollsOnlyTheBand) {
  LabelAllRows();
  screen.SetWindow(1, 23);
  screen.MoveTo(23, 1);
  // The first 80 bytes fill row 23; the 81st wraps, scrolls the band and lands in column 1 of the
  // new row 23.
  screen.Write(std::string(81, 'w'));
  EXPECT_EQ(screen.RowText(22), std::string(80, 'w'));
  EXPECT_EQ(screen.RowText(23), Row("w"));
  EXPECT_EQ(screen.RowText(24), Label(24));
}

TEST_F(TextScreenTest, LineEndBelowTheBandNeverScrolls) {
  LabelAllRows();
  screen.SetWindow(1, 23);
  screen.MoveTo(24, 10);
  // Row 24 is not the band's last row, so the cursor just moves down. On row 25 there is nowhere
  // to go: a line end only returns to column 1, and the X replaces the 'r' of "row 25".
  screen.Write("\r");
  EXPECT_EQ(screen.row(), 25);
  screen.Write("\rX");
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.RowText(1), Label(1));
  EXPECT_EQ(screen.RowText(25), Row("Xow 25"));
}

TEST_F(TextScreenTest, FormFeedClearsTheBandInTheCurrentColourAndHomes) {
  LabelAllRows();
  screen.SetWindow(1, 23);
  screen.SetColour(14, 1);
  screen.MoveTo(10, 10);
  screen.Write("\f");
  for (int row = 1; row <= 23; ++row) {
    EXPECT_EQ(screen.RowText(row), Row(""));
    EXPECT_EQ(screen.At(row, 80), (TextScreen::Cell{' ', 14, 1, false}));
  }
  EXPECT_EQ(screen.RowText(24), Label(24));
  EXPECT_EQ(screen.RowText(25), Label(25));
  // Rows outside the band keep their colours as well as their text.
  EXPECT_EQ(screen.At(24, 1), (TextScreen::Cell{'r', 7, 0, false}));
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
}

TEST_F(TextScreenTest, ClearingTheWholeScreenBlanksAll25Rows) {
  LabelAllRows();
  screen.SetColour(3, 4);
  screen.SetWindow(1, 25);
  screen.ClearWindow();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(screen.RowText(row), Row(""));
    EXPECT_EQ(screen.At(row, 1), (TextScreen::Cell{' ', 3, 4, false}));
  }
}

TEST_F(TextScreenTest, SetWindowHomesToItsFirstRow) {
  screen.MoveTo(10, 20);
  screen.SetWindow(5, 12);
  EXPECT_EQ(screen.row(), 5);
  EXPECT_EQ(screen.column(), 1);
  EXPECT_EQ(screen.windowTop(), 5);
  EXPECT_EQ(screen.windowBottom(), 12);

  // Home is the band's first row, not row 1 of the screen.
  screen.Write("\f");
  EXPECT_EQ(screen.row(), 5);
}

TEST_F(TextScreenTest, StoresColoursPerCell) {
  struct Case {
    int foreground;
    int background;
    TextScreen::Cell cell;
  };
  const Case cases[] = {
      {4, 0, {'x', 4, 0, false}},   {1, 15, {'x', 1, 15, false}},
      {31, 1, {'x', 15, 1, true}},  {16, 0, {'x', 0, 0, true}},
      {15, 0, {'x', 15, 0, false}}, {26, 7, {'x', 10, 7, true}},
  };
  // Each write moves the cursor one cell on, so this count follows it and every case has a cell of
  // its own.
  int column = 1;
  for (const Case& c : cases) {
    screen.SetColour(c.foreground, c.background);
    screen.Write("x");
    EXPECT_EQ(screen.At(1, column), c.cell)
        << "colour " << c.foreground << " on " << c.background;
    ++column;
  }
  // The getter returns the number as it was set; only the cell splits 26 into colour 10 and
  // blinking.
  EXPECT_EQ(screen.foreground(), 26);
  EXPECT_EQ(screen.background(), 7);
  // Earlier cells keep their own colours.
  EXPECT_EQ(screen.At(1, 1), cases[0].cell);
}

TEST_F(TextScreenTest, MoveToClampsToTheScreen) {
  screen.MoveTo(0, 0);
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.column(), 1);
  screen.MoveTo(99, 99);
  EXPECT_EQ(screen.row(), 25);
  EXPECT_EQ(screen.column(), 80);
}

// Only a difference is checked, not its size. Cursor moves and cursor visibility count as changes
// because a view has to repaint for them too.
TEST_F(TextScreenTest, GenerationMovesOnEveryChange) {
  uint64_t before = screen.generation();
  screen.Write("a");
  uint64_t afterWrite = screen.generation();
  EXPECT_NE(afterWrite, before);
  screen.MoveTo(3, 3);
  EXPECT_NE(screen.generation(), afterWrite);
  uint64_t afterMove = screen.generation();
  screen.SetCursorVisible(false);
  EXPECT_NE(screen.generation(), afterMove);
  EXPECT_FALSE(screen.cursorVisible());
}

// The writing rules taken one byte at a time with every cell copied on a
// scroll: the screen must keep the same cells and cursor however it stores
// runs of bytes and moves its rows.
class ByteAtATimeScreen {
 public:
  using Cell = TextScreen::Cell;
  static constexpr int kRows = TextScreen::kRows;
  static constexpr int kColumns = TextScreen::kColumns;

  // Bit 16 is the blink flag and the low four bits are the colour: 26 gives 10 blinking, 31 gives
  // 15 blinking.
  void SetColour(int foreground, int background) {
    current_ = Cell{' ', static_cast<uint8_t>(foreground & 15),
                    static_cast<uint8_t>(background & 15), (foreground & 16) != 0};
  }
  void MoveTo(int row, int column) {
    row_ = std::clamp(row, 1, kRows);
    column_ = std::clamp(column, 1, kColumns);
    // A pending wrap must not outlive a move, or the next byte would land one row below the place
    // asked for.
    wrap_ = false;
  }
  void SetWindow(int first, int last) {
    top_ = std::clamp(first, 1, kRows);
    // Clamping against the new top keeps at least one row in the band: SetWindow(20, 5) gives rows
    // 20 to 20.
    bottom_ = std::clamp(last, top_, kRows);
    MoveTo(top_, 1);
  }
  void Write(std::string_view bytes) {
    for (char c : bytes) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte == 13 || byte == 10) {
        LineFeed();
      } else if (byte == 12) {
        for (int row = top_; row <= bottom_; ++row) Blank(row);
        MoveTo(top_, 1);
      } else if (byte == 29) {
        // A pending wrap means column 80 was just written and the cursor has not left it, so the
        // step left only takes the wrap back.
        if (wrap_) {
          wrap_ = false;
        } else if (column_ > 1) {
          --column_;
        }
      } else if (byte == 28) {
        // At column 80 this does nothing, and a pending wrap stays pending.
        if (!wrap_ && column_ < kColumns) ++column_;
      } else if (byte != 7) {
        // The wrap is settled before the store, so the byte goes to column 1 of the next row,
        // after a scroll if the cursor was on the band's last row.
        if (wrap_) LineFeed();
        Cell cell = current_;
        cell.character = byte;
        cells_[row_ - 1][column_ - 1] = cell;
        if (column_ < kColumns) {
          ++column_;
        } else {
          wrap_ = true;
        }
      }
    }
  }
  void Expect(const TextScreen& screen) const {
    for (int row = 1; row <= kRows; ++row) {
      const std::array<Cell, kColumns>& wanted = cells_[row - 1];
      std::string text(kColumns, ' ');
      for (int column = 0; column < kColumns; ++column)
        text[column] = static_cast<char>(wanted[column].character);
      ASSERT_EQ(screen.RowText(row), text) << "row " << row;
      ASSERT_TRUE(std::equal(wanted.begin(), wanted.end(), screen.RowCells(row).begin()))
          << "row " << row;
      // At is tried in a different column for each row: row 3 reads column 4, which is index 3
      // here.
      ASSERT_EQ(screen.At(row, 1 + row % kColumns), wanted[row % kColumns]);
    }
    ASSERT_EQ(screen.row(), row_);
    ASSERT_EQ(screen.column(), column_);
  }

 private:
  void LineFeed() {
    wrap_ = false;
    column_ = 1;
    // Only the band's last row scrolls. A cursor above or below the band moves down a row, and on
    // row 25 below the band it stays.
    if (row_ == bottom_) {
      // Going from top to bottom copies each row before it is overwritten. Indexes count from 0,
      // so cells_[row] is the row below `row`.
      for (int row = top_; row < bottom_; ++row) cells_[row - 1] = cells_[row];
      Blank(bottom_);
    } else if (row_ < kRows) {
      ++row_;
    }
  }
  // The character in current_ stays a blank, so filling with it clears the row and gives it the
  // current colour.
  void Blank(int row) { cells_[row - 1].fill(current_); }

  std::array<std::array<Cell, kColumns>, kRows> cells_{};
  Cell current_{' ', 7, 0, false};
  int row_ = 1, column_ = 1, top_ = 1, bottom_ = kRows;
  bool wrap_ = false;
};

TEST(TextScreenModel, RandomWritesKeepTheCellsOfAByteAtATimeScreen) {
  // The fixed seed makes every run draw the same calls, so the round and step in a failure message
  // can be reached again.
  std::mt19937 random(1992);
  auto below = [&](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  // Mostly printable bytes, with every control among them.
  const std::string controls = "\r\n\f\x1C\x1D\a";
  for (int round = 0; round < 100; ++round) {
    TextScreen screen;
    ByteAtATimeScreen expected;
    for (int step = 0; step < 60; ++step) {
      // Five of the eight values fall to the default, so most steps write bytes.
      switch (below(8)) {
        case 0: {
          // The two rows are drawn independently, so the last is often above the first and the
          // clamping of the band is tested as well.
          const int first = 1 + below(25), last = 1 + below(25);
          screen.SetWindow(first, last);
          expected.SetWindow(first, last);
          break;
        }
        case 1: {
          // Rows run from 0 to 26 and columns from 0 to 81, one past the screen on each side.
          const int row = below(27), column = below(82);
          screen.MoveTo(row, column);
          expected.MoveTo(row, column);
          break;
        }
        case 2: {
          const int foreground = below(32), background = below(16);
          screen.SetColour(foreground, background);
          expected.SetColour(foreground, background);
          break;
        }
        default: {
          // Lengths run from 0 to 199: an empty write, or one that wraps across more than two
          // rows.
          std::string bytes(static_cast<size_t>(below(200)), ' ');
          for (char& byte : bytes) {
            byte = below(10) == 0 ? controls[below(static_cast<int>(controls.size()))]
                                  : static_cast<char>(below(256));
          }
          screen.Write(bytes);
          expected.Write(bytes);
          break;
        }
      }
      // A failed ASSERT inside Expect only returns from Expect. This check ends the test at the
      // first step that differs, before later steps can blur the cause.
      ASSERT_NO_FATAL_FAILURE(expected.Expect(screen))
          << "round " << round << " step " << step;
    }
  }
}

}  // namespace
}  // namespace sgpt
