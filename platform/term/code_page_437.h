#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sgpt {

// Code page 437, the PC's character set, as Unicode: what a console shows for
// each byte of the text screen. Bytes 1..31 and 127 are the PC's glyphs
// (☺ ☻ ♥ ... ⌂), not controls, because the screen model stores them as
// characters; 0 shows as a blank and 255 is the no-break space.
char32_t Cp437ToUnicode(uint8_t byte);

// The byte 128..255 whose glyph is `character` (typed é is 130), or nothing.
// Used to take typed characters back into code page 437.
std::optional<uint8_t> UnicodeToCp437High(char32_t character);

// A plain ASCII stand-in for a byte, for consoles that can show nothing
// better: letters lose their accents, blocks become '#', line drawing '+',
// '-' and '|', anything else '?'.
char Cp437ToAscii(uint8_t byte);

// Whether every byte of the text is below 128: ASCII, which reads the same
// in UTF-8 and in code page 437.
bool IsAscii(std::string_view text);

// A line of UTF-8 text in code page 437, in place of what `cp437` held (its
// room is kept, for the next line): ASCII as it is, every other character as
// its byte 128..255, the dashes, quotes and ellipsis that code page 437 has
// not as their ASCII forms, any other as '?', a byte order mark dropped.
// False when the line is not valid UTF-8 (`cp437` then holds no line).
bool Cp437OfUtf8(std::string_view utf8, std::string& cp437);

}  // namespace sgpt
