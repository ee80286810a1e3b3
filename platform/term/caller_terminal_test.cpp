/*
 * Checks the rules for the caller's terminal through the free functions and Utf8Decoder, with no
 * line involved. The tests follow the path of a call: names and settings decide the terminal, the
 * door's bytes are turned into what it needs, and typed UTF-8 is turned back. The last one closes
 * the circle by sending the high bytes out and decoding them again.
 */
#include "platform/term/caller_terminal.h"

#include <gtest/gtest.h>

namespace sgpt {
namespace {

using Kind = CallerTerminal::Kind;
using Charset = CallerTerminal::Charset;
using Source = CallerTerminalHint::Source;

// "stuff" guards the whole-word match of "st", and "screen.xterm-256color" is found by its start,
// "screen", not by the xterm inside it.
TEST(CallerTerminalTest, NamesOfXtermAndItsKinAreVtOnUtf8AndAllOthersAnsiBbs) {
  for (const char* name :
       {"XTERM-256COLOR", "xterm", "vt100", "VT220", "screen.xterm-256color",
        "tmux-256color", "linux", "rxvt-unicode-256color", "putty", "st", "st-256color",
        "xterm-kitty", "alacritty", "gnome-256color"}) {
    EXPECT_EQ(TerminalOfName(name), (CallerTerminal{Kind::kVt, Charset::kUtf8})) << name;
  }
  for (const char* name : {"ansi", "ANSI-BBS", "pcansi", "SyncTERM", "cterm", "scoansi",
                           "avatar", "dumb", "stuff", "", "unknown"}) {
    EXPECT_EQ(TerminalOfName(name), CallerTerminal{}) << name;
  }
}

TEST(CallerTerminalTest, TheSettingsDecideOverWhatTheLineTells) {
  struct Case {
    const char* term;
    const char* charset;
    CallerTerminalHint hint;
    CallerTerminal terminal;
  };
  const Case cases[] = {
      {nullptr, nullptr, {}, {}},
      {"", "", {Source::kTelnet, "xterm"}, {Kind::kVt, Charset::kUtf8}},
      // TERM of a terminal host tells the kind; the host translates itself.
      {nullptr, nullptr, {Source::kStandardIo, "xterm"}, {Kind::kVt, Charset::kCp437}},
      {"xterm", nullptr, {Source::kTelnet, "ANSI"}, {Kind::kVt, Charset::kCp437}},
      {nullptr, "UTF-8", {Source::kStandardIo, "xterm"}, {Kind::kVt, Charset::kUtf8}},
      {"ansi", "utf8", {Source::kTelnet, "xterm"}, {Kind::kAnsiBbs, Charset::kUtf8}},
      {"linux", "cp437", {}, {Kind::kVt, Charset::kCp437}},
      {nullptr, "latin-1", {Source::kTelnet, "xterm"}, {Kind::kVt, Charset::kUtf8}},
  };
  for (const Case& c : cases) {
    // Building the settings from raw texts also tests that empty and unknown ones count as unset:
    // the "latin-1" row has to fall back to the UTF-8 of the telnet client's xterm.
    const CallerTerminalSettings settings = CallerTerminalSettingsOf(c.term, c.charset);
    EXPECT_EQ(DecideCallerTerminal(settings, c.hint), c.terminal)
        << (c.term ? c.term : "-") << " " << (c.charset ? c.charset : "-") << " "
        << c.hint.name;
  }
  EXPECT_TRUE(CallerTerminalSettingsOf("xterm", "cp437").Complete());
  // An unknown charset leaves the settings incomplete although both texts are given.
  EXPECT_FALSE(CallerTerminalSettingsOf("xterm", "latin-1").Complete());
  EXPECT_FALSE(CallerTerminalSettingsOf("", "cp437").Complete());
}

TEST(CallerTerminalTest, TheDoorsBytesGoOutAsTheTerminalNeedsThem) {
  struct Case {
    CallerTerminal terminal;
    std::string sent;
  };
  // FF, a box corner, é and the block, between ASCII and an ANSI colour.
  const std::string door = "\x1B[1;34;40m\f\r\n\xC9\x82\xDB!\x7F";
  const Case cases[] = {
      {{}, door},
      {{Kind::kVt, Charset::kCp437}, "\x1B[1;34;40m\f\x1B[H\x1B[2J\r\n\xC9\x82\xDB!\x7F"},
      {{Kind::kAnsiBbs, Charset::kUtf8}, "\x1B[1;34;40m\f\r\n╔é█!\x7F"},
      {{Kind::kVt, Charset::kUtf8}, "\x1B[1;34;40m\f\x1B[H\x1B[2J\r\n╔é█!\x7F"},
  };
  // 0x7F sits just below the translated range and has to come through unchanged in all four rows.
  for (const Case& c : cases) EXPECT_EQ(ForCallerTerminal(door, c.terminal), c.sent);
}

TEST(CallerTerminalTest, Utf8InputComesBackInCodePage437) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string cp437;
  };
  // In "four bytes split" the first read gives 'a', the second nothing, and the third completes a
  // character without a code page 437 byte, leaving 'z'. The "not UTF-8" row holds a byte that
  // starts nothing, an overlong form and a surrogate. The last row's ⌂ and ☺ exist in code page
  // 437 only as 127 and 1, so they are dropped too.
  const Case cases[] = {
      {"letters and ASCII", {"Caf\xC3\xA9 \xC2\xBD\r"}, "Caf\x82 \xAB\r"},
      {"a character split between reads", {"Caf\xC3", "\xA9!"}, "Caf\x82!"},
      {"four bytes split", {"a\xF0\x9F", "\x98", "\x80z"}, "az"},  // no emoji in 437
      {"no code page 437 character", {"\xE2\x82\xAC 5"}, " 5"},    // the euro sign
      {"not UTF-8", {"a\xFF\x80\xC0\xAF\xED\xA0\x80z"}, "az"},
      {"a character cut short", {"\xC3", "x"}, "x"},
      {"what would be 127 or a control", {"\xE2\x8C\x82\xE2\x98\xBA."}, "."},
  };
  for (const Case& c : cases) {
    // One decoder serves all reads of a case, because the start of a split character is kept in it
    // between calls.
    Utf8Decoder decoder;
    std::string cp437;
    for (const std::string& read : c.reads) cp437 += decoder.Take(read);
    EXPECT_EQ(cp437, c.cp437) << c.name;
  }
  // Every character the door shows comes back as the byte it was.
  const CallerTerminal utf8{Kind::kAnsiBbs, Charset::kUtf8};
  // Starts at 128 because lower bytes are sent without translation.
  for (int byte = 128; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Utf8Decoder().Take(ForCallerTerminal(one, utf8)), one) << byte;
  }
}

}  // namespace
}  // namespace sgpt
