#pragma once

// The chat's word carry: the word being typed is kept as the keys come, so
// that a line running past the wrap column can take its last word to the
// next line instead of breaking it.

#include <optional>
#include <string>
#include <string_view>

namespace sgpt {

// The column the cursor must pass before the chat starts a new line.
inline constexpr int kChatWrapColumn = 72;
// The longest word that is carried; a longer one is broken where it is.
inline constexpr size_t kLongestCarriedWord = 11;

// The word being typed once `key` is typed: Backspace takes its last
// character off, a blank or Enter ends it (the word starts again), any other
// key goes on it.
std::string ChatWordAfter(std::string word, std::string_view key);

// With the cursor at `column` after a key: none while it has not passed the
// wrap column; else what the new line starts with, the word typed so far
// (rubbed out at the end of the full line) or nothing for a word too long to
// carry. Either way the word then starts again, so a carried word that goes
// on is counted from the new line's first key.
std::optional<std::string> ChatWordToCarry(std::string_view word, int column);

}  // namespace sgpt
