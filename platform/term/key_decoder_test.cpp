/*
 * Checks how KeyDecoder turns terminal bytes into PC keys, and how the terminfo names and the
 * sequence list built from them feed it. FakeTerminal plays a terminal with a small terminfo
 * entry; its sequences go into a decoder, bytes are fed, and Next is asked for the keys. DecodeAll
 * does this in one go with `complete` true, as when the terminal has sent nothing more, while the
 * waiting test keeps one decoder across many feeds with `complete` false. Expected keys are built
 * with Scan and Char.
 */
#include "platform/term/key_decoder.h"

#include <gtest/gtest.h>

#include <map>

namespace sgpt {
namespace {

// Shift-state bits, or-ed together in the expected keys: Ctrl+Up is scan code 8Dh with 80h | 04h =
// 84h, while Ctrl+F1, outside the cursor block, has plain 04h.
constexpr uint8_t kBlock = 0x80;
constexpr uint8_t kShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
// This is a real value in the optional that Next returns, so it differs from std::nullopt, which
// means no key at all.
constexpr PcKey kUnknown{0, 0, 0};

PcKey Scan(uint8_t scan, uint8_t shift = 0) { return PcKey{0, scan, shift}; }
PcKey Char(uint8_t character) { return PcKey{character, 0, 0}; }

// A terminal whose terminfo entry has a few sequences of its own.
const std::map<std::string, std::string> kTerminfo = {
    {"kf7", "\x1B[31~"},    // no xterm sends this for F7
    {"kUP5", "\x1B[1;9A"},  // overrides the modifier rule
    {"kbs", "\x7F"},        // a single byte: read as the character
    {"kcuu1", "\x1BOA"},
};

// Names absent from kTerminfo give null, as a terminal without that capability would. The pointers
// returned for the others point into the constant map and stay valid after the lookup returns.
std::vector<KeySequence> FakeTerminal() {
  return TerminalKeySequences([](const char* name) -> const char* {
    auto found = kTerminfo.find(name);
    return found == kTerminfo.end() ? nullptr : found->second.c_str();
  });
}

// Decodes `bytes` as a finished input. The loop ends at the first std::nullopt, so Next has to
// pass over dropped bytes by itself: for FF 'a' 'b' it must give 'a' on the first call, or the
// keys after the bad byte would be lost here.
std::vector<PcKey> DecodeAll(std::string_view bytes, bool utf8 = true) {
  KeyDecoder decoder(FakeTerminal(), utf8);
  decoder.Feed(bytes);
  std::vector<PcKey> keys;
  while (auto key = decoder.Next(true)) keys.push_back(*key);
  // With `complete` true nothing may stay held, not even a character cut short such as E2 95,
  // which gives no key.
  EXPECT_FALSE(decoder.Pending());
  return keys;
}

TEST(KeyDecoderTest, SequencesGiveTheirPcCodes) {
  struct Case {
    const char* name;
    // A std::string and not a C string, because the Ctrl+@ row is a single NUL byte.
    std::string bytes;
    std::vector<PcKey> keys;
  };
  // Literals are split after \x1B where a hex digit follows, since "\x1Bd" would be read as one
  // longer escape. In the xterm forms the modifier parameter less 1 is a bit set of 1 Shift, 2 Alt
  // and 4 Ctrl: in "ESC [1;5A" 5 - 1 = 4, so Ctrl+Up. The endless row pins the length limit: of
  // its 35 bytes the first 32 (ESC, [ and thirty digits) make one unknown key, and the last three
  // come out as characters.
  const Case cases[] = {
      // Function keys, plain and with Shift, Ctrl and Alt.
      {"F1-F4",
       "\x1BOP\x1BOQ\x1BOR\x1BOS",
       {Scan(0x3B), Scan(0x3C), Scan(0x3D), Scan(0x3E)}},
      {"F5-F8",
       "\x1B[15~\x1B[17~\x1B[18~\x1B[19~",
       {Scan(0x3F), Scan(0x40), Scan(0x41), Scan(0x42)}},
      {"F9-F12",
       "\x1B[20~\x1B[21~\x1B[23~\x1B[24~",
       {Scan(0x43), Scan(0x44), Scan(0x85), Scan(0x86)}},
      {"VT220 F1-F4", "\x1B[11~\x1B[14~", {Scan(0x3B), Scan(0x3E)}},
      {"Linux console F1, F5", "\x1B[[A\x1B[[E", {Scan(0x3B), Scan(0x3F)}},
      {"Shift F2", "\x1B[1;2Q", {Scan(0x55, kShift)}},
      {"Shift F2, old xterm", "\x1BO2Q", {Scan(0x55, kShift)}},
      {"Ctrl F1", "\x1B[1;5P", {Scan(0x5E, kCtrl)}},
      {"Ctrl F7", "\x1B[18;5~", {Scan(0x64, kCtrl)}},
      {"Alt F10", "\x1B[21;3~", {Scan(0x71, kAlt)}},
      {"Shift F12", "\x1B[24;2~", {Scan(0x88, kShift)}},
      {"Ctrl F11, Alt F12",
       "\x1B[23;5~\x1B[24;3~",
       {Scan(0x89, kCtrl), Scan(0x8C, kAlt)}},
      // The cursor block, in both cursor modes and with modifiers.
      {"arrows",
       "\x1B[A\x1B[B\x1B[C\x1B[D",
       {Scan(0x48, kBlock), Scan(0x50, kBlock), Scan(0x4D, kBlock), Scan(0x4B, kBlock)}},
      {"arrows, application mode",
       "\x1BOA\x1BOB",
       {Scan(0x48, kBlock), Scan(0x50, kBlock)}},
      {"Ctrl Up, Alt Down, Shift Left",
       "\x1B[1;5A\x1B[1;3B\x1B[1;2D",
       {Scan(0x8D, kBlock | kCtrl), Scan(0xA0, kBlock | kAlt),
        Scan(0x4B, kBlock | kShift)}},
      {"Ctrl Right, Alt Left",
       "\x1B[1;5C\x1B[1;3D",
       {Scan(0x74, kBlock | kCtrl), Scan(0x9B, kBlock | kAlt)}},
      {"rxvt Shift Up, Ctrl Down",
       "\x1B[a\x1BOb",
       {Scan(0x48, kBlock | kShift), Scan(0x91, kBlock | kCtrl)}},
      {"Home and End",
       "\x1B[H\x1B[F\x1B[1~\x1B[4~\x1BOH\x1B[7~",
       {Scan(0x47, kBlock), Scan(0x4F, kBlock), Scan(0x47, kBlock), Scan(0x4F, kBlock),
        Scan(0x47, kBlock), Scan(0x47, kBlock)}},
      {"PgUp PgDn Ins Del",
       "\x1B[5~\x1B[6~\x1B[2~\x1B[3~",
       {Scan(0x49, kBlock), Scan(0x51, kBlock), Scan(0x52, kBlock), Scan(0x53, kBlock)}},
      {"Ctrl Home, Ctrl End, Ctrl PgUp, Ctrl PgDn",
       "\x1B[1;5H\x1B[1;5F\x1B[5;5~\x1B[6;5~",
       {Scan(0x77, kBlock | kCtrl), Scan(0x75, kBlock | kCtrl),
        Scan(0x84, kBlock | kCtrl), Scan(0x76, kBlock | kCtrl)}},
      {"Alt Ins, Alt Del, Ctrl Ins, Ctrl Del",
       "\x1B[2;3~\x1B[3;3~\x1B[2;5~\x1B[3;5~",
       {Scan(0xA2, kBlock | kAlt), Scan(0xA3, kBlock | kAlt), Scan(0x92, kBlock | kCtrl),
        Scan(0x93, kBlock | kCtrl)}},
      {"Shift Del, rxvt Shift Ins",
       "\x1B[3;2~\x1B[2$",
       {Scan(0x53, kBlock | kShift), Scan(0x52, kBlock | kShift)}},
      {"keypad 5", "\x1B[E\x1BOE", {Scan(0x4C), Scan(0x4C)}},
      {"keypad in application mode",
       "\x1BOp\x1BOy\x1BOk\x1BOM",
       {Char('0'), Char('9'), Char('+'), Char(13)}},
      {"Shift Tab", "\x1B[Z", {Scan(0x0F, kShift)}},
      // Alt with a letter or a digit is one key.
      {"Alt letters",
       "\x1B"
       "d\x1B"
       "D\x1B"
       "x",
       {Scan(0x20, kAlt), Scan(0x20, kAlt), Scan(0x2D, kAlt)}},
      {"Alt digits",
       "\x1B"
       "1\x1B"
       "9\x1B"
       "0",
       {Scan(0x78, kAlt), Scan(0x80, kAlt), Scan(0x81, kAlt)}},
      {"Alt punctuation",
       "\x1B-\x1B=\x1B\x7F",
       {Scan(0x82, kAlt), Scan(0x83, kAlt), Scan(0x0E, kAlt)}},
      {"Alt [ and Alt O alone", "\x1B[", {Scan(0x1A, kAlt)}},
      {"Alt O", "\x1BO", {Scan(0x18, kAlt)}},
      {"Alt as an ESC ahead of a cursor or function key",
       "\x1B\x1B[A\x1B\x1BOB\x1B\x1B[21~\x1B\x1B[3~",
       {Scan(0x98, kBlock | kAlt), Scan(0xA0, kBlock | kAlt), Scan(0x71, kAlt),
        Scan(0xA3, kBlock | kAlt)}},
      {"ESC ahead of a modified key or a letter",
       "\x1B\x1B[1;5A\x1B\x1B"
       "d",
       {Char(27), Scan(0x8D, kBlock | kCtrl), Char(27), Scan(0x20, kAlt)}},
      {"ESC alone, twice", "\x1B\x1B", {Char(27), Char(27)}},
      {"ESC and a control character", "\x1B\x01", {Char(27), Char(1)}},
      // The terminal's own sequences come first.
      {"terminfo F7", "\x1B[31~", {Scan(0x41)}},
      {"terminfo Ctrl Up", "\x1B[1;9A", {Scan(0x8D, kBlock | kCtrl)}},
      // Unknown sequences are one key without a character.
      {"unknown CSI", "\x1B[99~x", {kUnknown, Char('x')}},
      {"unknown final", "\x1B[1;5Xy", {kUnknown, Char('y')}},
      {"unknown SS3", "\x1BOzy", {kUnknown, Char('y')}},
      {"a terminal's report", "\x1B[?1;2c", {kUnknown}},
      {"cut short by a control", "\x1B[12\rz", {kUnknown, Char(13), Char('z')}},
      {"endless parameters",
       "\x1B[" + std::string(32, '1') + "~",
       {kUnknown, Char('1'), Char('1'), Char('~')}},
      // Characters.
      {"Ctrl+@", std::string(1, '\0'), {Scan(0x03)}},
      {"Enter, Ctrl-J", "\r\n", {Char(13), Char(10)}},
      {"Backspace in both forms", "\x7F\b", {Char(8), Char(8)}},
      {"controls", "\t\x03", {Char(9), Char(3)}},
      {"code page 437",
       "\xC3\xA9\xE2\x95\x94\xC2\xA3",
       {Char(130), Char(201), Char(156)}},
      {"no code page 437 byte",
       "\xE2\x82\xAC"
       "a",
       {kUnknown, Char('a')}},
      // Bytes that are not UTF-8 go alone; what follows them stays.
      {"invalid lead",
       "\xFF"
       "ab",
       {Char('a'), Char('b')}},
      {"bad continuation", "\xC3(", {Char('(')}},
      {"overlong", "\xC0\x80x", {Char('x')}},
      {"overlong of three bytes", "\xE0\x81\x81x", {Char('x')}},
      {"lone continuation", "\x80z", {Char('z')}},
      {"surrogate", "\xED\xA0\x80q", {Char('q')}},
      {"cut short", "\xE2\x95", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.name;
  }
  // Where the locale is not UTF-8, a byte is one ISO 8859-1 character.
  EXPECT_EQ(DecodeAll("\xE9\xA3", false), (std::vector<PcKey>{Char(130), Char(156)}));
}

// xterm's parameters 9 to 16 carry Meta, which the PC keyboard has only as
// Alt: Meta+Up is Alt+Up, never the Up that adds five minutes, and Meta+F2
// is Alt+F2, never the record screen's F2.
TEST(KeyDecoderTest, MetaCountsAsAlt) {
  // The parameter less 1 has bit 8 (Meta) set throughout this range. For 13 the bits are 12 = 8 +
  // 4, so the state is Alt | Ctrl = 0Ch.
  for (int parameter = 9; parameter <= 16; ++parameter) {
    const int bits = parameter - 1;
    // Bit 2, xterm's own Alt, needs no test here because kAlt is set in any case.
    const uint8_t state =
        kAlt | ((bits & 1) != 0 ? kShift : 0) | ((bits & 4) != 0 ? kCtrl : 0);
    // No terminal sequences are given: FakeTerminal claims "ESC [1;9A" as Ctrl+Up, which would win
    // over the modifier rule at parameter 9.
    KeyDecoder decoder({}, true);
    decoder.Feed("\x1B[1;" + std::to_string(parameter) + "A\x1B[1;" +
                 std::to_string(parameter) + "Q");
    // The scan code stays that of the Alt form even when Shift or Ctrl is held too; those show in
    // the shift state alone.
    EXPECT_EQ(decoder.Next(true), Scan(0x98, kBlock | state)) << parameter;
    EXPECT_EQ(decoder.Next(true), Scan(0x69, state)) << parameter;
  }
}

// One decoder runs through the whole table, so a step passes only if the steps before it left
// exactly the right bytes held.
TEST(KeyDecoderTest, WaitsForTheRestOfAKeyUnlessToldItIsWhole) {
  KeyDecoder decoder(FakeTerminal());
  struct Step {
    const char* bytes;
    std::optional<PcKey> key;
  };
  // A key appears on the step that brings its last byte: F10 comes from ESC, "[2" and "1~". Here
  // "ESC [" must wait, although with `complete` true it is Alt+[. The last three steps spell the
  // terminal's own Ctrl+Up, so its sequences are matched across feeds as well.
  const Step steps[] = {
      {"\x1B", std::nullopt},  {"[2", std::nullopt},
      {"1~", Scan(0x44)},      {"\x1B", std::nullopt},
      {"d", Scan(0x20, kAlt)}, {"\xE2\x95", std::nullopt},
      {"\x94", Char(201)},     {"\x1B[1;", std::nullopt},
      {"9", std::nullopt},     {"A", Scan(0x8D, kBlock | kCtrl)},
  };
  for (const Step& step : steps) {
    decoder.Feed(step.bytes);
    EXPECT_EQ(decoder.Next(false), step.key) << step.bytes;
  }
  EXPECT_FALSE(decoder.Pending());
  // A lone ESC once the terminal has sent nothing more.
  decoder.Feed("\x1B");
  // Asking with `complete` false must not use up the ESC: the same byte is still there for the
  // second call, which takes it as the ESC key.
  EXPECT_EQ(decoder.Next(false), std::nullopt);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Next(true), Char(27));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, TakesTheTerminalsEscapeSequencesOnly) {
  std::vector<KeySequence> sequences = FakeTerminal();
  // The fake entry's kbs is the single byte 7F and must not come back as a sequence. An empty list
  // would pass this loop, which the three lookups below rule out.
  for (const KeySequence& sequence : sequences) {
    EXPECT_EQ(sequence.bytes[0], '\x1B');
  }
  // The first entry with these bytes decides, so an earlier one with another key makes this false.
  auto has = [&](std::string_view bytes, PcKey key) {
    for (const KeySequence& sequence : sequences) {
      if (sequence.bytes == bytes) return sequence.key == key;
    }
    return false;
  };
  EXPECT_TRUE(has("\x1B[31~", Scan(0x41)));
  EXPECT_TRUE(has("\x1B[1;9A", Scan(0x8D, kBlock | kCtrl)));
  EXPECT_TRUE(has("\x1BOA", Scan(0x48, kBlock)));
}

// Function keys go in groups of twelve. For kfN, (N - 1) / 12 picks the group (0 plain, 1 Shift, 2
// Ctrl, 3 Ctrl+Shift, 4 Alt) and (N - 1) % 12 + 1 the key: kf31 gives 30 / 12 = 2 and 30 % 12 + 1
// = 7, so Ctrl+F7.
TEST(KeyDecoderTest, TerminfoNamesFollowXtermsNumbering) {
  std::map<std::string, PcKey> names;
  // If a name occurs twice the later entry wins; a name that is absent reads below as a default
  // PcKey.
  for (const TerminfoKey& key : TerminfoKeyNames()) names[key.name] = key.key;
  EXPECT_EQ(names["kf2"], Scan(0x3C));
  EXPECT_EQ(names["kf14"], Scan(0x55, kShift));  // Shift F2
  EXPECT_EQ(names["kf31"], Scan(0x64, kCtrl));   // Ctrl F7
  EXPECT_EQ(names["kf58"], Scan(0x71, kAlt));    // Alt F10
  // A cursor name without a digit is the Shift form; the digits 3 and 5 are xterm's modifier
  // parameters for Alt and Ctrl.
  EXPECT_EQ(names["kUP"], Scan(0x48, kBlock | kShift));
  EXPECT_EQ(names["kUP3"], Scan(0x98, kBlock | kAlt));
  EXPECT_EQ(names["kDN5"], Scan(0x91, kBlock | kCtrl));
  // The keypad's centre key has no cursor block bit, as in the "keypad 5" row above.
  EXPECT_EQ(names["kb2"], Scan(0x4C));
}

}  // namespace
}  // namespace sgpt
