#include "platform/term/terminfo_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sgpt {
namespace {

TEST(WithoutPaddingTest, DropsPaddingSpecificationsOnly) {
  struct Case {
    const char* capability;
    const char* expected;
  };
  const Case cases[] = {
      {"\x1b[m\x0f$<2>", "\x1b[m\x0f"},
      {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
      {"$<1.5*/>\x1b[K", "\x1b[K"},
      {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
      {"a$b", "a$b"},
      {"$<x>", "$<x>"},
      {"$<12", "$<12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithoutPadding(c.capability), c.expected) << c.capability;
  }
}

TEST(FillParametersTest, FillsInAsTerminfoSays) {
  struct Case {
    std::string capability;
    std::vector<int> parameters;
    std::string expected;
  };
  // xterm's setaf: the eight colours, the bright eight, then 256 colours.
  const char* setaf = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
  // vt100's sgr, its nine parameters choosing among the modes.
  const char* sgr =
      "\x1b[0%?%p1%p6%|%t;1%;%?%p2%t;4%;%?%p1%p3%|%t;7%;%?%p4%t;5%;m%?%p9%t\x0e%e\x0f%;";
  const Case cases[] = {
      {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
      {"\x1b[%i%p1%d;%p2%dH", {0, 0}, "\x1b[1;1H"},
      {"\x1b[%p1%dG", {79}, "\x1b[79G"},
      {setaf, {3}, "\x1b[33m"},
      {setaf, {12}, "\x1b[94m"},
      {setaf, {200}, "\x1b[38;5;200m"},
      {sgr, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "\x1b[0m\x0f"},
      {sgr, {0, 0, 1, 1, 0, 1, 0, 0, 1}, "\x1b[0;1;7;5m\x0e"},
      // Nested conditionals and an else-if chain.
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {1, 0}, "B"},
      {"%?%p1%t%?%p2%tA%eB%;%eC%;", {0, 1}, "C"},
      {"%?%p1%tA%e%p2%tB%eC%;", {0, 1}, "B"},
      {"%?%p1%tA%e%p2%tB%eC%;", {0, 0}, "C"},
      // printf's flags, width and precision; ':' makes '-' a flag.
      {"%p1%03d|%p1%:-3d|%p1% d|%p1%#x|%p1%X|%p1%o", {255}, "255|255| 255|0xff|FF|377"},
      {"%p1%2.3d", {5}, "005"},
      // Constants, characters, arithmetic and logic; the first popped is
      // the right-hand side.
      {"%{7}%{2}%-%d %{7}%{2}%/%d %{7}%{2}%m%d %{7}%{0}%/%d", {}, "5 3 1 0"},
      {"%'A'%c%p1%c%{0}%c", {66}, "AB\200"},
      {"%p1%p2%&%d %p1%p2%|%d %p1%p2%^%d %p1%~%d %p1%!%d", {12, 10}, "8 14 6 -13 0"},
      {"%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d%p1%p2%A%d%p1%{0}%O%d", {3, 2}, "00111"},
      {"%p1%Pa%p2%PZ%gZ%d%ga%d", {1, 2}, "21"},
      // A capability that names no parameter pops them in order, as termcap
      // strings did; %i then counts both from 1 (and, as curses does it,
      // swaps them).
      {"%d;%d", {5, 6}, "5;6"},
      {"%i%d;%d", {10, 20}, "21;11"},
      {"%d%i;%d", {10, 20}, "10;11"},
      {"%i%i%p1%d;%p2%d", {10, 20}, "11;21"},
      // Parameters not given are 0; an empty stack pops 0.
      {"%p3%d%d", {1}, "00"},
      // A string parameter cannot be given: nothing.
      {"%p1%s", {1}, ""},
      {"%p2%l%d", {1}, ""},
      // A NUL ends the capability, as it ends curses' C string.
      {std::string("ab\0%p1%d", 8), {7}, "ab"},
      // A width too long to be one makes the format plain.
      {"%p1%33333333333d|", {7}, "7|"},
      // Broken ends stop where they stand.
      {"abc%", {}, "abc"},
      {"%p", {}, ""},
      {"%{12%d", {}, "d"},
      {"x%?%p1%tA", {0}, "x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FillParameters(c.capability, c.parameters), c.expected) << c.capability;
  }
}

}  // namespace
}  // namespace sgpt
