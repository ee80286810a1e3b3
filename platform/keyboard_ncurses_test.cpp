/*
 * Tests the key table by direct lookup and the decoder by playing scripted input. The fixture's
 * read callback takes items from script_ and reports nothing waiting once it is empty, so escape
 * timing is tested without a terminal or a clock. Each case compares the whole list of keys, which
 * also catches extra keys and wrong order.
 */
#include "platform/keyboard_ncurses.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace sgpt {
namespace {

using Kind = CursesInput::Kind;

CursesInput Char(int character) { return {Kind::kCharacter, character}; }
CursesInput Code(int keyCode) { return {Kind::kKeyCode, keyCode}; }
// In a script this stands for a moment with no input, such as the end of the wait after an ESC.
const CursesInput kPause{Kind::kNothing, 0};

constexpr PcKey kEnter{13, 0, 0};
constexpr PcKey kBackspace{8, 0, 0};
constexpr PcKey kEscapeKey{27, 0, 0};
constexpr PcKey kAltD{0, 0x20, 0x08};
constexpr PcKey kF2{0, 0x3C, 0};

TEST(CursesKeyTableTest, DecodesTheSysopKeys) {
  struct Case {
    int keyCode;
    PcKey key;
  };
  const Case cases[] = {
      {KEY_F(2), {0, 0x3C, 0}},  {KEY_F(7), {0, 0x41, 0}},
      {KEY_F(10), {0, 0x44, 0}}, {KEY_F(8), {27, 0, 0}},
      {KEY_UP, {0, 0x48, 0x80}}, {KEY_DOWN, {0, 0x50, 0x80}},
      {KEY_ENTER, {13, 0, 0}},   {KEY_BACKSPACE, {8, 0, 0}},
      {KEY_F(1), {0, 0x3B, 0}},  {KEY_LEFT, {0, 0x4B, 0x80}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeCursesKey(c.keyCode), c.key) << "key code " << c.keyCode;
  }
  EXPECT_EQ(DecodeCursesKey(KEY_MOUSE), std::nullopt);
  // A resize has no row in the table; Next handles it before the lookup.
  EXPECT_EQ(DecodeCursesKey(KEY_RESIZE), std::nullopt);
}

TEST(CursesKeyTableTest, EachKeyCodeHasOneRow) {
  for (const CursesKeyBinding& binding : CursesKeyTable()) {
    // A lookup stops at the first match, so a code listed again with another key fails at its
    // later row.
    EXPECT_EQ(DecodeCursesKey(binding.keyCode), binding.key)
        << "key code " << binding.keyCode << " is shadowed by an earlier row";
  }
}

// Plays curses input into a decoder and collects the keys it gives.
class CursesKeyDecoderTest : public testing::Test {
 protected:
  std::vector<PcKey> Decode(std::vector<CursesInput> inputs) {
    script_.assign(inputs.begin(), inputs.end());
    std::vector<PcKey> keys;
    // An empty result does not end this loop, since a pause in the middle of a script gives one
    // too. The second loop fetches what the decoder still holds once the script is used up: for
    // ESC twice, the first call reads both and returns one, and the other comes from there.
    while (!script_.empty()) {
      if (auto key = decoder_.Next()) keys.push_back(*key);
    }
    while (auto key = decoder_.Next()) keys.push_back(*key);
    return keys;
  }

  int resizes_ = 0;
  std::deque<CursesInput> script_;
  // Declared after script_ and resizes_, which its callbacks use.
  CursesKeyDecoder decoder_{[this] {
                              if (script_.empty()) return kPause;
                              CursesInput input = script_.front();
                              script_.pop_front();
                              return input;
                            },
                            [this] { ++resizes_; }};
};

TEST_F(CursesKeyDecoderTest, DecodesSequences) {
  struct Case {
    const char* name;
    std::vector<CursesInput> inputs;
    std::vector<PcKey> keys;
  };
  // The cases share one decoder, so each must leave nothing pushed back for the next. The pause in
  // "lone escape" is what separates ESC and a plain 'd' from Alt-D. In the CSI case 'A' is the
  // final byte, so 'x' is the first character typed.
  const Case cases[] = {
      {"alt-d", {Char(27), Char('d')}, {kAltD}},
      {"alt-d with caps lock", {Char(27), Char('D')}, {kAltD}},
      {"alt-x", {Char(27), Char('x')}, {{0, 0x2D, 0x08}}},
      {"lone escape", {Char(27), kPause, Char('d')}, {kEscapeKey, {'d', 0, 0}}},
      {"escape twice", {Char(27), Char(27)}, {kEscapeKey, kEscapeKey}},
      {"escape then digit", {Char(27), Char('1')}, {kEscapeKey, {'1', 0, 0}}},
      {"escape then function key", {Char(27), Code(KEY_F(2))}, {kEscapeKey, kF2}},
      {"unknown CSI sequence dropped",
       {Char(27), Char('['), Char('1'), Char(';'), Char('5'), Char('A'), Char('x')},
       {{'x', 0, 0}}},
      {"unknown SS3 sequence dropped",
       {Char(27), Char('O'), Char('z'), Char('y')},
       {{'y', 0, 0}}},
      {"alt-O", {Char(27), Char('O'), kPause}, {{0, 0x18, 0x08}}},
      {"enter in three forms",
       {Char('\r'), Char('\n'), Code(KEY_ENTER)},
       {kEnter, kEnter, kEnter}},
      {"backspace in three forms",
       {Char(127), Char(8), Code(KEY_BACKSPACE)},
       {kBackspace, kBackspace, kBackspace}},
      {"printable and control characters",
       {Char('a'), Char(' '), Char(9), Char(3)},
       {{'a', 0, 0}, {' ', 0, 0}, {9, 0, 0}, {3, 0, 0}}},
      {"code page 437 characters",
       {Char(0xE9), Char(0x2554), Char(0xA3)},
       {{130, 0, 0}, {201, 0, 0}, {156, 0, 0}}},
      {"characters without a byte dropped",
       {Char(0x20AC), Char(0), Char('z')},
       {{'z', 0, 0}}},
      {"unknown key codes dropped",
       {Code(KEY_MOUSE), Code(KEY_MAX + 5), Char('b')},
       {{'b', 0, 0}}},
      {"sysop keys",
       {Code(KEY_F(10)), Code(KEY_UP), Code(KEY_F(8))},
       {{0, 0x44, 0}, {0, 0x48, 0x80}, kEscapeKey}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Decode(c.inputs), c.keys) << c.name;
  }
  EXPECT_EQ(resizes_, 0);
}

TEST_F(CursesKeyDecoderTest, ResizeRepaintsAndGivesNoKey) {
  // The last resize has no key behind it, yet must still be reported before Next returns empty.
  EXPECT_EQ(Decode({Code(KEY_RESIZE), Char('a'), Code(KEY_RESIZE)}),
            (std::vector<PcKey>{{'a', 0, 0}}));
  EXPECT_EQ(resizes_, 2);
}

}  // namespace
}  // namespace sgpt
