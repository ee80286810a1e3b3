/*
 * Checks FillParameters against curses' own tiparm, using curses as the reference instead of
 * written-out results. One test takes real capabilities from each installed terminal that can be
 * set up, the other a list of unusual and malformed strings. Both switch curses' global current
 * terminal through a guard object that restores the earlier one at the end.
 */
#include "platform/linux/console/terminfo_ncurses.h"

#include <curses.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/term/terminfo_strings.h"

namespace sgpt {
namespace {

// The names of the terminfo entries installed on this machine.
std::set<std::string> InstalledTerminals() {
  // A set, so that a name found under several roots is tried once.
  std::set<std::string> names;
  for (const char* root : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    // With an error code, a root that does not exist gives an empty walk instead of an exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root, error)) {
      if (entry.is_regular_file()) names.insert(entry.path().filename().string());
    }
  }
  return names;
}

std::string Tiparm(const std::string& capability, const std::array<int, 9>& p) {
  const char* filled =
      tiparm(capability.c_str(), p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8]);
  // A null answer becomes an empty string, so a capability that tiparm refuses must come out empty
  // from FillParameters too.
  return filled != nullptr ? filled : "";
}

// The terminal curses has set up for the test, put back as it was after.
class SetUpTerminal {
 public:
  SetUpTerminal() : before_(cur_term), null_(open("/dev/null", O_WRONLY)) {}
  ~SetUpTerminal() {
    // Only a terminal set up by this object is freed; the one found at the start belongs to
    // someone else and is made current again.
    if (cur_term != before_ && cur_term != nullptr) del_curterm(cur_term);
    set_curterm(before_);
    close(null_);
  }
  bool Use(const std::string& name) {
    // Each setupterm for a new name allocates another entry, so the last one is freed first.
    if (cur_term != before_ && cur_term != nullptr) del_curterm(cur_term);
    int error = 0;
    // Given a place for the error, setupterm returns ERR for an unusable entry; with a null
    // pointer it would print a message and exit the test program.
    return setupterm(name.c_str(), null_, &error) == OK;
  }

 private:
  TERMINAL* before_;
  int null_;
};

// Our filling in is what curses' tiparm gives, for every parameterised
// capability the painter sends, of every terminal installed here, with the
// parameters the painter gives them.
TEST(FillParametersTest, GivesWhatCursesGivesForEveryInstalledTerminal) {
  const std::set<std::string> terminals = InstalledTerminals();
  // Without entries the loop would compare nothing and still pass; the count at the end guards
  // against the same.
  ASSERT_FALSE(terminals.empty());
  SetUpTerminal setUp;
  int compared = 0;
  for (const std::string& name : terminals) {
    if (!setUp.Use(name)) continue;
    const TerminalCapabilities capabilities = CapabilitiesOfCurrentTerminal();
    auto same = [&](const std::string& capability, const std::array<int, 9>& p) {
      if (capability.empty()) return;
      ++compared;
      EXPECT_EQ(FillParameters(capability, p), Tiparm(capability, p))
          << name << ": " << capability << " with " << p[0] << ", " << p[1];
    };
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column)
        same(capabilities.cursorAddress, {row, column});
    }
    for (int n = 0; n < 80; ++n) {
      same(capabilities.columnAddress, {n});
      // Runs from 1 to 80, as a move right by 0 columns is not a case to compare.
      same(capabilities.cursorRight, {n + 1});
    }
    for (int colour = 0; colour < 16; ++colour) {
      same(capabilities.setForeground, {colour});
      same(capabilities.setBackground, {colour});
    }
    same(capabilities.insertCharacters, {1});
    for (int modes = 0; modes < 16; ++modes) {
      // The nine sgr parameters in order, with reverse, blink, bold and the alternate character
      // set driven by one bit each. For modes 5 (4 + 1) the third and sixth are 1, which is
      // reverse and bold.
      same(capabilities.setAttributes, {0, 0, (modes & 4) != 0, (modes & 2) != 0, 0,
                                        (modes & 1) != 0, 0, 0, (modes & 8) != 0});
    }
  }
  EXPECT_GT(compared, 0);
}

// The same for strings that try the corners of the language.
TEST(FillParametersTest, GivesWhatCursesGivesForTheCornersOfTheLanguage) {
  SetUpTerminal setUp;
  ASSERT_TRUE(setUp.Use("xterm"));
  // Among these are empty-stack operations, unfinished escapes, stray conditionals, overlong
  // widths and integer overflow. Some turn on order: with 5 as the first parameter, "%p1%d%i%p1%d"
  // gives "56", because %i raises the parameter itself only after the first print.
  const char* strings[] = {
      "%d;%d",
      "%i%d;%d",
      "%d%i;%d",
      "%i%d;%d;%d",
      "%i%i%d;%d",
      "%c%c",
      "%p2%d;%p1%d",
      "%i%p1%d;%p2%d",
      "%p1%d%i%p1%d",
      "%+%d",
      "%.%d",
      "%2.3d|%p1%..3d",
      "%p1%03d",
      "%p1%X%p1%o",
      "%'A'%d%'",
      "%{12%d",
      "%p1%p2%-%d",
      "%p1%~%d",
      "%p1%!%d",
      "%p1%{2}%>%d",
      "%{0}%{5}%{0}%A%d%d",
      "%{7}%{0}%{1}%O%d%d",
      "%?%p1%t1%e2%;",
      "%?%p1%tA%e%p2%tB%eC%;",
      "abc%",
      "%p",
      "%pa%d",
      "%p0%d",
      "%p1%p2%m%d",
      "%p1%{256}%+%c",
      "%p1%c",
      "%p1%10001d|",
      "%p1%10000d|",
      "%p1%-70d|",
      "%p1%1.2.3d|",
      "%P1%d",
      "%g%d",
      "x%?%p1%tA",
      "%e%p1%d",
      "%t%p1%d",
      "%:-3d|%p1%:+d|%p1% d|%p1%#x",
      "%{2147483647}%{1}%+%d",
      "%p1%Pa%ga%ga%+%d",
      "%p1%5.2x|%p1%-#8o|",
      "%?%?%p1%t%;%p2%tY%eN%;",
      "%%%p1%d%%",
  };
  for (const char* capability : strings) {
    // The parameters not named are 0. The second set makes conditions on the first parameter false
    // and gives %c a zero; the third tries a negative number and the largest byte.
    for (const std::array<int, 9>& p :
         {std::array<int, 9>{5, 6}, std::array<int, 9>{0, 1},
          std::array<int, 9>{-1, 255}}) {
      EXPECT_EQ(FillParameters(capability, p), Tiparm(capability, p))
          << capability << " with " << p[0] << ", " << p[1];
    }
  }
}

}  // namespace
}  // namespace sgpt
