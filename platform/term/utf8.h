#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace sgpt {

// The length of the UTF-8 character at the start of `bytes` and its code
// point; a length of 0 when the bytes so far are a valid start that needs
// more; nothing when the first byte does not start a valid character
// (overlong forms and surrogates included).
std::optional<std::pair<size_t, char32_t>> Utf8Character(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void AppendUtf8(char32_t point, std::string& out);

}  // namespace sgpt
