#include "platform/term/code_page_437.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/term/utf8.h"

namespace sgpt {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> kUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// ASCII stand-ins for 128..255, row by row as above.
constexpr char kAsciiHigh[129] =
    "CueaaaaceeeiiiAA"  // 80
    "EaAooouuyOUcLYPf"  // 90
    "aiounNao?--?\?!<>"  // A0
    "###|++++++|+++++"  // B0
    "++++-++++++++-++"  // C0
    "+++++++++++#####"  // D0
    "aB?pSsut??????en"  // E0
    "=+><?\?/~o..?n2# "; // F0
// clang-format on

// The bytes 128..255 by their characters, which all lie below U+0800
// (letters, Greek, signs) or in U+2000..U+25FF (box drawing, blocks,
// mathematics), so that a character's byte is one look-up; 0 for none.
constexpr char32_t kLowEnd = 0x800, kSignsStart = 0x2000, kSignsEnd = 0x2600;
struct HighBytes {
  std::array<uint8_t, kLowEnd> low{};
  std::array<uint8_t, kSignsEnd - kSignsStart> signs{};
};
static_assert(std::all_of(kUnicode.begin() + 128, kUnicode.end(),
                          [](char32_t c) {
                            return c < kLowEnd || (c >= kSignsStart && c < kSignsEnd);
                          }),
              "a byte's character is outside both tables");
constexpr HighBytes kHighBytes = [] {
  HighBytes table;
  for (size_t byte = 128; byte < 256; ++byte) {
    const char32_t character = kUnicode[byte];
    if (character < kLowEnd) {
      table.low[character] = static_cast<uint8_t>(byte);
    } else {
      table.signs[character - kSignsStart] = static_cast<uint8_t>(byte);
    }
  }
  return table;
}();

constexpr uint64_t kHighBits = 0x8080808080808080;

// The eight bytes at `bytes` as one word.
uint64_t WordAt(const char* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Which of the eight bytes of a word is the first in memory whose high bit is
// set in `marks` (the word's high bits alone), 8 when none is.
size_t FirstMarkedByte(uint64_t marks) {
  const int bits = std::endian::native == std::endian::little ? std::countr_zero(marks)
                                                              : std::countl_zero(marks);
  return static_cast<size_t>(bits) / 8;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte) { return kUnicode[byte]; }

std::optional<uint8_t> UnicodeToCp437High(char32_t character) {
  const uint8_t byte = character < kLowEnd ? kHighBytes.low[character]
                       : character >= kSignsStart && character < kSignsEnd
                           ? kHighBytes.signs[character - kSignsStart]
                           : 0;
  if (byte == 0) return std::nullopt;
  return byte;
}

char Cp437ToAscii(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte >= 0x80) return kAsciiHigh[byte - 0x80];
  if (byte == 0) return ' ';
  return '?';
}

namespace {

// Characters of today's editors that code page 437 has not, as the ASCII a
// DOS editor's user would have typed.
struct Stand {
  char32_t character;
  const char* ascii;
};
constexpr Stand kAsciiStandIns[] = {
    {0x2013, "-"},  {0x2014, "-"},  {0x2018, "'"},   {0x2019, "'"},
    {0x201C, "\""}, {0x201D, "\""}, {0x2026, "..."},
};
// Cp437OfUtf8 writes a line into room for as many bytes as its UTF-8 has.
constexpr size_t Utf8Length(char32_t c) {
  return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}
static_assert(std::all_of(std::begin(kAsciiStandIns), std::end(kAsciiStandIns),
                          [](const Stand& s) {
                            return std::string_view(s.ascii).size() <=
                                   Utf8Length(s.character);
                          }),
              "a stand-in is longer than its character's UTF-8");

}  // namespace

bool IsAscii(std::string_view text) {
  const size_t size = text.size();
  if (size < 8) {
    return std::all_of(text.begin(), text.end(),
                       [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  }
  // Eight bytes at a time, the high bits of all of them gathered in one word;
  // the last eight bytes are taken whole, overlapping the words before.
  uint64_t gathered = WordAt(text.data() + size - 8);
  for (size_t at = 0; at + 8 < size; at += 8) gathered |= WordAt(text.data() + at);
  return (gathered & kHighBits) == 0;
}

bool Cp437OfUtf8(std::string_view utf8, std::string& cp437) {
  // No character is longer in code page 437 than in UTF-8 (a stand-in
  // included), so the line is written into room for as many bytes as it
  // has, cut to its length after.
  cp437.resize(utf8.size());
  char* out = cp437.data();
  size_t at = 0;
  while (at < utf8.size()) {
    if (utf8.size() - at >= 8) {
      // Eight bytes copied at once (there is room for them: the line written
      // is never ahead of the line read), of which the ASCII before the
      // first byte of 128 or more is kept.
      const uint64_t high = WordAt(utf8.data() + at) & kHighBits;
      std::memcpy(out, utf8.data() + at, 8);
      const size_t ascii = FirstMarkedByte(high);
      out += ascii;
      at += ascii;
      if (ascii == 8) continue;
    } else {
      while (at < utf8.size() && static_cast<unsigned char>(utf8[at]) < 0x80)
        *out++ = utf8[at++];
      if (at == utf8.size()) break;
    }
    const auto character = Utf8Character(utf8.substr(at));
    if (!character || character->first == 0) return false;
    const auto [length, point] = *character;
    at += length;
    if (const std::optional<uint8_t> byte = UnicodeToCp437High(point)) {
      *out++ = static_cast<char>(*byte);
    } else if (point != 0xFEFF) {
      const auto stand =
          std::find_if(std::begin(kAsciiStandIns), std::end(kAsciiStandIns),
                       [found = point](const Stand& s) { return s.character == found; });
      const std::string_view ascii =
          stand != std::end(kAsciiStandIns) ? stand->ascii : "?";
      out = std::copy(ascii.begin(), ascii.end(), out);
    }
  }
  cp437.resize(static_cast<size_t>(out - cp437.data()));
  return true;
}

}  // namespace sgpt
