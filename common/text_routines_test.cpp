/*
 * Pins down the text helpers for centring, padding, writing, grouping and reading numbers, and
 * upper case by exact expected strings and values. The tests share no state, so they can run in
 * any order. Larger sets of cases stand in tables, and a failing row names its input. One test
 * chains reading, writing and grouping, which works only while no step brings in an exponent.
 */
#include "common/text_routines.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt {
namespace {

// The room is 80 columns less the length. Length 41 leaves 39, and half of it, 19.5, goes up to
// the even 20; length 43 leaves 37, and 18.5 goes down to 18.
TEST(CentreTextTest, PutsHalfOfTheRoomInFrontRoundingHalvesToEven) {
  struct Case {
    size_t length;
    size_t blanks;
  } cases[] = {
      {0, 40}, {1, 40}, {2, 39}, {41, 20}, {43, 18}, {48, 16}, {54, 13}, {77, 2}, {78, 1},
  };
  for (const Case& c : cases) {
    std::string text(c.length, 'x');
    EXPECT_EQ(CentreText(text), std::string(c.blanks, ' ') + text)
        << "length " << c.length;
  }
}

TEST(CentreTextTest, ReturnsLongTextsUnchanged) {
  // At 79 half of the one free column, 0.5, rounds to the even 0; 120 must not give a negative
  // count of blanks.
  for (size_t length : {79, 80, 120}) {
    std::string text(length, 'y');
    EXPECT_EQ(CentreText(text), text) << "length " << length;
  }
}

TEST(NumberTextTest, WritesWholeNumbersAsPlainDigits) {
  struct Case {
    double number;
    const char* text;
  } cases[] = {
      {2400, "2400"},
      {0, "0"},
      {-5, "-5"},
      {19200, "19200"},
      {-0.0, "0"},
      {1e15, "1000000000000000"},
      {1.5, "1.5"},
      {-0.25, "-0.25"},
      // Beyond the range of int64_t whole numbers stay digits, as exact as
      // the double holds them; fractions never take an exponent either.
      {9.5e18, "9500000000000000000"},
      {99999999999999999999.0, "100000000000000000000"},
      {-1e25, "-10000000000000000905969664"},
      {1e-7, "0.0000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.number), c.text) << c.number;
}

TEST(NumberTextTest, LargeRatesGroupAsDigits) {
  EXPECT_EQ(GroupThousands(NumberText(ParseNumber("99999999999999999999"))),
            "100,000,000,000,000,000,000");
  // The largest double has 309 digits before the point, so the text needs room far beyond ordinary
  // rates.
  EXPECT_EQ(NumberText(1.7976931348623157e308).size(), 309u);
}

TEST(NumberItemTextTest, PutsABlankWhereAMinusSignWouldStand) {
  EXPECT_EQ(NumberItemText(53), " 53");
  EXPECT_EQ(NumberItemText(0), " 0");
  EXPECT_EQ(NumberItemText(-6), "-6");
}

TEST(PadRightTest, FillsWithBlanksButNeverShortens) {
  EXPECT_EQ(PadRight("Joe Smith", 25), "Joe Smith" + std::string(16, ' '));
  std::string longName = "Bartholomew Fitzgerald Smith";  // 28 characters
  EXPECT_EQ(PadRight(longName, 25), longName);
  EXPECT_EQ(PadRight("", 3), "   ");
  EXPECT_EQ(PadRight("abc", 3), "abc");
}

// Groups of three are counted from the end, and a comma already there counts as a character:
// 12345,678 splits into 123, "45," and 678.
TEST(GroupThousandsTest, InsertsCommasByCharacters) {
  struct Case {
    const char* text;
    const char* grouped;
  } cases[] = {
      {"", ""},
      {"300", "300"},
      {"2400", "2,400"},
      {"19200", "19,200"},
      {"38400", "38,400"},
      {"115200", "115,200"},
      {"1200000", "1,200,000"},
      {"1234567890", "1,234,567,890"},
      // Works on characters, not on a number.
      {"abcd", "a,bcd"},
      {"-1200", "-1,200"},
      {"12345,678", "123,45,,678"},
  };
  for (const Case& c : cases) EXPECT_EQ(GroupThousands(c.text), c.grouped) << c.text;
}

// An exponent counts only when digits follow its letter, so 1E+ is 1. D works as E does: 2d-1 is
// 0.2.
TEST(ParseNumberTest, ReadsTheNumberATextBeginsWith) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"2400 bps", 2400},
      {"", 0},
      {"N/A", 0},
      {"   ", 0},
      {"  -12.5x", -12.5},
      {"+7", 7},
      {".5", 0.5},
      {"5.", 5},
      {".", 0},
      {"-", 0},
      {"-.", 0},
      {"00012", 12},
      {"1 2", 1},
      {"0x10", 0},
      {"1E3", 1000},
      {"1e3", 1000},
      {"2D2", 200},
      {"2d-1", 0.2},
      {"1E-2", 0.01},
      {"1E", 1},
      {"1E+", 1},
      {"1.5E2.5", 150},
      {"1.5E2E3", 150},
      {"14400,N,8,1", 14400},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

// The case with 400 zeros after the point and then 1e400 is 10^-401 times 10^400, or 0.1; turning
// the digits into a double before applying the exponent would underflow to 0.
TEST(ParseNumberTest, KeepsHugeAndTinyValuesFinite) {
  struct Case {
    std::string text;
    double value;
  } cases[] = {
      {"1e300", 1e300},
      {"9e300", kParseNumberLimit},
      {"1e999", kParseNumberLimit},
      {"-1e999", -kParseNumberLimit},
      {"1E99999999999999999999999", kParseNumberLimit},
      {std::string(400, '9'), kParseNumberLimit},
      {"0." + std::string(400, '0') + "1e400", 0.1},
      {"1e-999", 0},
      {"-1e-999", 0},
      {"1E-99999999999999999999999", 0},
      {std::string(500, '0') + "42", 42},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseNumber(c.text), c.value) << c.text.substr(0, 40);
  }
}

TEST(UpperCaseTest, ChangesOnlyTheLettersAToZ) {
  EXPECT_EQ(UpperCase("c:\\wildcat\\door.sys"), "C:\\WILDCAT\\DOOR.SYS");
  // Neighbours of a and z, and code page 437 letters, stay.
  EXPECT_EQ(UpperCase("`az{ \x84\x94\x81"), "`AZ{ \x84\x94\x81");
}

}  // namespace
}  // namespace sgpt
