/*
 * Converts between UTF-8 bytes and code points, one character at a time and with no state between
 * calls. The decoder takes the length, the first bits and the range of the second byte from the
 * lead byte, then folds in six bits for each byte that follows. A caller that got a length of 0
 * passes the same bytes again from the start with more behind them.
 */
#include "platform/term/utf8.h"

namespace sgpt {

std::optional<std::pair<size_t, char32_t>> Utf8Character(std::string_view bytes) {
  // `bytes` must not be empty: its first byte is read before any check of the size.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  char32_t point = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return std::nullopt;
  }
  for (size_t i = 1; i < length; ++i) {
    // Bytes are judged in order, so a bad one is refused before the rest has come: E0 80 gives
    // nothing, while E0 A0 gives a length of 0.
    if (i >= bytes.size()) return std::pair<size_t, char32_t>{0, 0};
    const unsigned char next = byte(i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (next < min || next > max) return std::nullopt;
    point = (point << 6) | (next & 0x3F);
  }
  return std::pair<size_t, char32_t>{length, point};
}

// The high bits go first, six to each byte after the lead: E9 becomes C3 A9.
void AppendUtf8(char32_t point, std::string& out) {
  const auto put = [&](char32_t bits) { out += static_cast<char>(bits); };
  if (point < 0x80) {
    put(point);
  } else if (point < 0x800) {
    put(0xC0 | (point >> 6));
    put(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    put(0xE0 | (point >> 12));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  } else {
    put(0xF0 | (point >> 18));
    put(0x80 | ((point >> 12) & 0x3F));
    put(0x80 | ((point >> 6) & 0x3F));
    put(0x80 | (point & 0x3F));
  }
}

}  // namespace sgpt
