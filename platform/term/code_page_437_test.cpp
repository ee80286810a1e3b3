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
    // int{} makes the message show the byte as a number; a uint8_t would print as a character.
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << "byte " << int{c.byte};
    EXPECT_EQ(Cp437ToAscii(c.byte), c.ascii) << "byte " << int{c.byte};
  }
}

TEST(CodePage437Test, EveryByteHasItsOwnGlyph) {
  std::set<char32_t> seen;
  // Byte 0 is left out because it shows as a blank, the same glyph as byte 32. Byte 255 does not
  // clash with them, being the no-break space.
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(Cp437ToUnicode(static_cast<uint8_t>(byte))).second)
        << "byte " << byte << " repeats a glyph";
  }
}

TEST(CodePage437Test, TypedCharactersFindTheirHighByte) {
  for (int byte = 128; byte < 256; ++byte) {
    EXPECT_EQ(UnicodeToCp437High(Cp437ToUnicode(static_cast<uint8_t>(byte))), byte);
  }
  // 'A' is in code page 437 but at 65, below the high half, so it finds nothing, just like the
  // euro sign, which has no byte there.
  EXPECT_EQ(UnicodeToCp437High(U'A'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437High(U'€'), std::nullopt);
}

TEST(CodePage437Test, AsciiStandInsArePrintable) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int byte = 0; byte < 256; ++byte) {
    char ascii = Cp437ToAscii(static_cast<uint8_t>(byte));
    EXPECT_TRUE(ascii >= ' ' && ascii <= '~') << "byte " << byte;
  }
}

}  // namespace
}  // namespace sgpt
