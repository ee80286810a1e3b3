/*
 * Checks the path from a terminal's name, settings and probe answers to the decision, and the
 * translation of bytes in both directions. Most tests run a table of cases through one function
 * and print the case's name or input on failure. Tests of the two stateful readers build a new
 * object for each case and feed it a list of reads, so that sequences split between calls are
 * covered. The decision tests pass measurements in directly, apart from the reader and
 * MeasureTerminal, which have tests of their own.
 */
#include "platform/term/caller_terminal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace sgpt {
namespace {

using Kind = CallerTerminal::Kind;
using Charset = CallerTerminal::Charset;
using Source = CallerTerminalHint::Source;

TEST(CallerTerminalTest, NamesOfXtermAndItsKinAreVtOnUtf8AndAllOthersAnsiBbs) {
  // Mixed case and suffixes show that letter case is ignored and that the start of a name is
  // enough.
  for (const char* name :
       {"XTERM-256COLOR", "xterm", "vt100", "VT220", "screen.xterm-256color",
        "tmux-256color", "linux", "rxvt-unicode-256color", "putty", "st", "st-256color",
        "xterm-kitty", "alacritty", "gnome-256color"}) {
    EXPECT_EQ(TerminalOfName(name), (CallerTerminal{Kind::kVt, Charset::kUtf8})) << name;
  }
  // "stuff" guards the whole match of "st", and the empty name must give the defaults too.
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
  // Empty texts count as unset, so the second case falls through to the telnet name. In the case
  // of "xterm" set against a client named ANSI, the kind comes from the setting and the charset
  // still from the client. "latin-1" is no known charset and leaves the choice to the name.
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
    const CallerTerminalSettings settings = CallerTerminalSettingsOf(c.term, c.charset);
    // No measurement is passed, so what the settings leave open falls to the hint or the defaults.
    EXPECT_EQ(DecideCallerTerminal(settings, c.hint).terminal, c.terminal)
        << (c.term ? c.term : "-") << " " << (c.charset ? c.charset : "-") << " "
        << c.hint.name;
  }
  EXPECT_TRUE(CallerTerminalSettingsOf("xterm", "cp437").Complete());
  // An unknown charset or an empty name leaves its half unset, so the caller still has to be
  // asked.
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
  // The colour sequence and byte 127 must come through unchanged in all of these. For ASCII the
  // corner C9 becomes +, 82 becomes e and DB becomes #.
  const Case cases[] = {
      {{}, door},
      {{Kind::kVt, Charset::kCp437}, "\x1B[1;34;40m\f\x1B[H\x1B[2J\r\n\xC9\x82\xDB!\x7F"},
      {{Kind::kAnsiBbs, Charset::kUtf8}, "\x1B[1;34;40m\f\r\n╔é█!\x7F"},
      {{Kind::kVt, Charset::kUtf8}, "\x1B[1;34;40m\f\x1B[H\x1B[2J\r\n╔é█!\x7F"},
      {{Kind::kVt, Charset::kAscii}, "\x1B[1;34;40m\f\x1B[H\x1B[2J\r\n+e#!\x7F"},
  };
  for (const Case& c : cases) EXPECT_EQ(ForCallerTerminal(door, c.terminal), c.sent);
}

TEST(CallerTerminalTest, Utf8InputComesBackInCodePage437) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string cp437;
  };
  // FF, the overlong C0 AF and the surrogate ED A0 80 are not valid UTF-8, so their bytes stay one
  // by one. In the last case U+2302 and U+263A are characters 127 and 1, outside the upper half,
  // and are dropped so that no key turns into a control.
  const Case cases[] = {
      {"letters and ASCII", {"Caf\xC3\xA9 \xC2\xBD\r"}, "Caf\x82 \xAB\r"},
      {"a character split between reads", {"Caf\xC3", "\xA9!"}, "Caf\x82!"},
      {"four bytes split", {"a\xF0\x9F", "\x98", "\x80z"}, "az"},  // no emoji in 437
      {"no code page 437 character", {"\xE2\x82\xAC 5"}, " 5"},    // the euro sign
      // A byte that is no UTF-8 is the code page 437 character it is.
      {"not UTF-8", {"a\xFF\x80\xC0\xAF\xED\xA0\x80z"}, "a\xFF\x80\xC0\xAF\xED\xA0\x80z"},
      {"code page 437 typed", {"Caf\x82 \xAB"}, "Caf\x82 \xAB"},
      {"a character cut short", {"\xC3", "x"}, "\xC3x"},
      {"what would be 127 or a control", {"\xE2\x8C\x82\xE2\x98\xBA."}, "."},
  };
  for (const Case& c : cases) {
    CallerInputDecoder decoder;
    std::string cp437;
    // The results of all reads are joined, because a split character appears in the output of the
    // read that completes it.
    for (const std::string& read : c.reads) cp437 += decoder.Take(read);
    EXPECT_EQ(cp437, c.cp437) << c.name;
  }
  // Every character the door shows comes back as the byte it was.
  const CallerTerminal utf8{Kind::kAnsiBbs, Charset::kUtf8};
  // Holds only while no two bytes from 128 to 255 share a character, so a duplicate in the table's
  // upper half would fail here.
  for (int byte = 128; byte < 256; ++byte) {
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(CallerInputDecoder().Take(ForCallerTerminal(one, utf8)), one) << byte;
  }
}

// A code page 437 caller's bytes are its characters, but the UTF-8 of a
// character code page 437 has, which a translating board passed through, is
// that character.
TEST(CallerTerminalTest, CodePage437InputTakesAWholeUtf8CharacterAsOne) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string cp437;
    bool sawUtf8;
  };
  // In the third case CD BB is well-formed UTF-8 for U+037B, but code page 437 lacks that
  // character, so both bytes stay box lines. The last case stays three bytes for the same reason,
  // and the flag stays false, as only a translated character sets it.
  const Case cases[] = {
      {"UTF-8 through a board", {"Caf\xC3\xA9 Owls \xC2\xBD"}, "Caf\x82 Owls \xAB", true},
      {"split between reads", {"\xE2\x96", "\x88"}, "\xDB", true},
      {"code page 437",
       {"Caf\x82 \xC9\xCD\xBB \xAB"},
       "Caf\x82 \xC9\xCD\xBB \xAB",
       false},
      {"a box corner before a letter", {"\xC3x"}, "\xC3x", false},
      {"UTF-8 of what code page 437 lacks", {"\xE2\x82\xAC"}, "\xE2\x82\xAC", false},
  };
  for (const Case& c : cases) {
    CallerInputDecoder decoder(false);
    std::string cp437;
    for (const std::string& read : c.reads) cp437 += decoder.Take(read);
    EXPECT_EQ(cp437, c.cp437) << c.name;
    // Read once per decoder, since asking also clears the flag.
    EXPECT_EQ(decoder.TakeSawUtf8(), c.sawUtf8) << c.name;
  }
  CallerInputDecoder decoder(false);
  // C3 could begin a two-byte character, so it is held back and comes out only on Release().
  EXPECT_EQ(decoder.Take("\xC3"), "");
  EXPECT_EQ(decoder.Release(), "\xC3");  // a lone ├ the caller meant
}

TEST(CallerTerminalTest, ReportsAreTakenOutOfTheCallersBytesWhateverTheSplit) {
  struct Case {
    const char* name;
    std::vector<std::string> reads;
    std::string passed;
    std::vector<CursorReport> reports;
  };
  // ESC [ 1 ; 5 A looks like a report up to its last byte and must then come out whole. In the
  // case of two ESCs the second ends the first sequence and begins the report. In "too long" the
  // fifth digit ends the attempt, and the rest passes as plain text.
  const Case cases[] = {
      {"three reports", {"\x1B[1;1R\x1B[1;2R\x1B[2;2R"}, "", {{1, 1}, {1, 2}, {2, 2}}},
      {"split byte by byte", {"\x1B", "[", "12", ";", "80", "R", "x"}, "x", {{12, 80}}},
      {"keys around it", {"a\x1B[A\x1B[24;1Rb\x1B[1;5A"}, "a\x1B[Ab\x1B[1;5A", {{24, 1}}},
      {"an ESC before one", {"\x1B\x1B[3;4R"}, "\x1B", {{3, 4}}},
      {"no numbers", {"\x1B[;R\x1B[1;R\x1B[R"}, "\x1B[;R\x1B[1;R\x1B[R", {}},
      {"too long", {"\x1B[123456;1R"}, "\x1B[123456;1R", {}},
  };
  for (const Case& c : cases) {
    CursorReportReader reader;
    std::string passed;
    for (const std::string& read : c.reads) passed += reader.Take(read);
    // Hands on whatever is still held, so bytes kept back by mistake would show up in the
    // comparison.
    passed += reader.Release();
    EXPECT_EQ(passed, c.passed) << c.name;
    EXPECT_EQ(reader.reports(), c.reports) << c.name;
  }
}

TEST(CallerTerminalTest, TheProbesAnswersMeasureCellsAndTheFormFeed) {
  struct Case {
    const char* name;
    std::vector<CursorReport> reports;
    std::optional<Kind> kind;
    std::optional<bool> utf8;
  };
  // At the bottom the row stays 25 after the FF, yet the kind is VT because the cursor is not at
  // 1, 1. The wrapped answer changes rows, which leaves the charset open while the third report
  // still tells the kind. Two answers are enough for the charset but not for the kind.
  const Case cases[] = {
      {"UTF-8 VT", {{5, 1}, {5, 2}, {6, 2}}, Kind::kVt, true},
      {"code page 437 ANSI-BBS", {{5, 1}, {5, 3}, {1, 1}}, Kind::kAnsiBbs, false},
      {"code page 437 VT at the bottom",
       {{25, 10}, {25, 12}, {25, 12}},
       Kind::kVt,
       false},
      {"wrapped at the margin", {{3, 80}, {4, 2}, {1, 1}}, Kind::kAnsiBbs, std::nullopt},
      {"two answers", {{1, 1}, {1, 2}}, std::nullopt, true},
      {"none", {}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const TerminalMeasurement m = MeasureTerminal(c.reports);
    EXPECT_EQ(m.kind, c.kind) << c.name;
    EXPECT_EQ(m.utf8, c.utf8) << c.name;
  }
}

// Each half on its own: the settings, the measurement, the name, the
// defaults; and what the SysOp reads of it.
TEST(CallerTerminalTest, TheDecisionTakesEachHalfFromTheFirstThatTells) {
  struct Case {
    const char* name;
    CallerTerminalSettings settings;
    CallerTerminalHint hint;
    TerminalMeasurement measured;
    const char* text;
  };
  // Two cells mean "not UTF-8"; whether that becomes ASCII or code page 437 depends on the name in
  // each case.
  const TerminalMeasurement vtUtf8{Kind::kVt, true}, vtTwoCells{Kind::kVt, false},
      bbs{Kind::kAnsiBbs, false};
  // The VT102 case shows that the name still picks ASCII when the measured kind contradicts it.
  // SyncTERM from a telnet client sets both measured halves aside. With TERM alone and no answer,
  // the kind is named but the charset stays at its default, so the text lists two sources.
  const Case cases[] = {
      {"measured", {}, {}, vtUtf8, "VT, UTF-8, measured"},
      {"over the name",
       {},
       {Source::kTelnet, "xterm"},
       vtTwoCells,
       "VT, code page 437, measured"},
      {"a 7-bit VT's two cells",
       {},
       {Source::kTelnet, "vt100"},
       vtTwoCells,
       "VT, ASCII, measured"},
      {"TERM's 7-bit VT",
       {},
       {Source::kStandardIo, "VT102"},
       bbs,
       "ANSI-BBS, ASCII, measured"},
      {"an ANSI-BBS terminal", {}, {}, bbs, "ANSI-BBS, code page 437, measured"},
      {"a BBS name over the answers",
       {},
       {Source::kTelnet, "SyncTERM"},
       vtUtf8,
       "ANSI-BBS, code page 437, named"},
      {"no answer: the name", {}, {Source::kTelnet, "xterm"}, {}, "VT, UTF-8, named"},
      {"no answer: TERM tells the kind",
       {},
       {Source::kStandardIo, "xterm"},
       {},
       "VT, named; code page 437, by default"},
      {"no answer, no name", {}, {}, {}, "ANSI-BBS, code page 437, by default"},
      {"the settings' half",
       {"ansi", std::nullopt},
       {},
       vtUtf8,
       "ANSI-BBS, set; UTF-8, measured"},
      {"the settings' other half",
       {std::nullopt, Charset::kAscii},
       {},
       vtUtf8,
       "VT, measured; ASCII, set"},
      {"a 7-bit VT set, two cells",
       {"vt220", std::nullopt},
       {},
       vtTwoCells,
       "VT, set; ASCII, measured"},
  };
  for (const Case& c : cases) {
    // Compares the text, which checks the terminal, the source of each half and the wording at
    // once.
    EXPECT_EQ(DecisionText(DecideCallerTerminal(c.settings, c.hint, c.measured)), c.text)
        << c.name;
  }
}

TEST(CallerTerminalTest, SevenBitVtNamesAreTheVt52AndTheVt100And200Series) {
  // Suffixes other than -8 and -8bit are allowed, so "vt220-nam" still counts as 7-bit.
  for (const char* name : {"vt52", "vt100", "VT102", "vt220", "vt100-am", "vt220-nam"})
    EXPECT_TRUE(IsSevenBitVtName(name)) << name;
  // "vt320" and "vt420" lie outside 100 to 299, "vt220-8" is refused for its suffix, and "vt",
  // "vte" and "vtnt" have no number at all.
  for (const char* name : {"vt320", "vt420", "vt220-8", "xterm", "vt", "vte", "vtnt"})
    EXPECT_FALSE(IsSevenBitVtName(name)) << name;
}

// Nothing with bit 7 reaches an ASCII terminal.
TEST(CallerTerminalTest, AsciiGivesEveryHighByteItsNearestAscii) {
  const std::string lines = "\xC9\xCD\xBB\xBA\xC4\xB3\xDA\xDB\xB1\xAE\xAF\x82\x80\xAB";
  // Fourteen bytes become eighteen characters: AE and AF grow by one each and AB, as 1/2, by two.
  // CD gives = where C4 gives -, so double and single lines stay distinct.
  EXPECT_EQ(ForCallerTerminal(lines, {Kind::kVt, Charset::kAscii}), "+=+|-|+##<<>>eC1/2");
  for (int byte = 128; byte < 256; ++byte) {
    for (const char c : Cp437ToAsciiText(static_cast<uint8_t>(byte))) {
      // Also refuses controls and 127. Where char is signed, a byte of 128 or more is negative and
      // fails the lower bound.
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << byte;
    }
  }
}

}  // namespace
}  // namespace sgpt
