#include "platform/term/code_page_437.h"

#include <gtest/gtest.h>

#include <set>

namespace sgpt {
namespace {

TEST(CodePage437Test, ShowsThePcGlyphs) {
  struct Case {
    uint8_t byte;
    char32_t unicode;
    char ascii;
  };
  const Case cases[] = {
      {201, U'╔', '+'}, {187, U'╗', '+'}, {200, U'╚', '+'},      {188, U'╝', '+'},
      {205, U'═', '-'}, {186, U'║', '|'}, {204, U'╠', '+'},      {185, U'╣', '+'},
      {209, U'╤', '+'}, {207, U'╧', '+'}, {199, U'╟', '+'},      {182, U'╢', '+'},
      {196, U'─', '-'}, {179, U'│', '|'}, {197, U'┼', '+'},      {219, U'█', '#'},
      {220, U'▄', '#'}, {223, U'▀', '#'}, {174, U'«', '<'},      {175, U'»', '>'},
      {176, U'░', '#'}, {130, U'é', 'e'}, {128, U'Ç', 'C'},      {225, U'ß', 'B'},
      {1, U'☺', '?'},   {3, U'♥', '?'},   {7, U'•', '?'},        {13, U'♪', '?'},
      {27, U'←', '?'},  {31, U'▼', '?'},  {127, U'⌂', '?'},      {'A', U'A', 'A'},
      {'~', U'~', '~'}, {0, U' ', ' '},   {255, U'\u00A0', ' '},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << "byte " << int{c.byte};
    EXPECT_EQ(Cp437ToAscii(c.byte), c.ascii) << "byte " << int{c.byte};
  }
}

TEST(CodePage437Test, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Starts at 1 because byte 0 shows as a blank, the same glyph as the space at 32, and would
  // count as a repeat.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte))).second)
        << "byte " << byte << " repeats a glyph";
  }
}

TEST(CodePage437Test, TypedCharactersFindTheirHighByte) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437High(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  // The answer covers only bytes 128..255, so A finds nothing although byte 65 shows it.
  EXPECT_EQ(UnicodeToCp437High(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437High(U'€'), std::nullopt);
}

TEST(CodePage437Test, AsciiStandInsArePrintable) {
  for (int byte = 0; byte < 256; ++byte) {
    char ascii = Cp437ToAscii(static_cast<uint8_t>(byte));
    EXPECT_TRUE(ascii >= ' ' && ascii <= '~') << "byte " << byte;
  }
}

// ASCII is tested many bytes at a time: a byte of 128 or more anywhere in a
// text of any length, the last byte included, makes it not ASCII.
TEST(CodePage437Test, AsciiIsTextWithNoByteOf128OrMore) {
  for (size_t length = 0; length <= 40; ++length) {
    const std::string text(length, '\x7f');
    EXPECT_TRUE(IsAscii(text)) << length;
    for (size_t at = 0; at < length; ++at) {
      // 0x80 has only the top bit set, 0xff every bit: the two ends of the range.
      for (char high : {'\x80', '\xff'}) {
        std::string marked = text;
        marked[at] = high;
        EXPECT_FALSE(IsAscii(marked)) << length << " at " << at;
      }
    }
  }
  // The length is given because the text begins with NUL: without it the string would be empty and
  // the check would prove nothing.
  EXPECT_TRUE(IsAscii(std::string("\0\t\r\n\x1a", 5)));
}

TEST(CodePage437Test, Utf8TextInCodePage437) {
  struct Case {
    std::string utf8;
    // Nothing marks a line that must be refused: C0 AF is an overlong form, ED A0 80 a surrogate,
    // a lone C3 or 82 part of a character. A valid character without a high byte gives one '?',
    // whether three bytes long (☺) or four.
    std::optional<std::string> cp437;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"Caf\xC3\xA9", "Caf\x82"},
      {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xC9\xCD\xBB"},
      {"\xC2\xA0\xC3\xBF", "\xFF\x98"},
      {"\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\xA6", "-''..."},
      {"\xEF\xBB\xBFx", "x"},
      {"\xE2\x98\xBA\xF0\x9F\x98\x80", "??"},
      {"\x1B[1m", "\x1B[1m"},
      // Long runs of ASCII around the characters, and a line whose every
      // character becomes as long as its UTF-8.
      {"abcdefghij\xC3\xA9klmnopqrstuvwxyz0123", "abcdefghij\x82klmnopqrstuvwxyz0123"},
      {"abcdefg\xC3\xA9hijklmnop", "abcdefg\x82hijklmnop"},
      {"12345678\xE2\x80\xA6\xE2\x95\x90"
       "12345678",
       "12345678...\xCD"
       "12345678"},
      {"\xE2\x80\xA6\xE2\x80\xA6\xE2\x80\xA6", "........."},
      {"abcdefghijklmnop\xC3", std::nullopt},
      {"abcdefghijklmnop\x82qrstuvwx", std::nullopt},
      {"Caf\x82", std::nullopt},
      {"\xC3", std::nullopt},
      {"\xC0\xAF", std::nullopt},
      {"\xED\xA0\x80", std::nullopt},
  };
  // One string serves every case and starts filled, so text left from an earlier line would show
  // in the next result.
  std::string cp437 = "what the last line left";
  for (const Case& c : cases) {
    const bool valid = Cp437OfUtf8(c.utf8, cp437);
    EXPECT_EQ(valid ? std::optional(cp437) : std::nullopt, c.cp437) << c.utf8;
  }
}

}  // namespace
}  // namespace sgpt
