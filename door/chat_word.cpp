// The chat's word carry.
#include "door/chat_word.h"

namespace sgpt {

std::string ChatWordAfter(std::string word, std::string_view key) {
  if (key == "\b") {
    if (!word.empty()) word.pop_back();
    return word;
  }
  if (key == " " || key == "\r") return "";
  return word + std::string(key);
}

std::optional<std::string> ChatWordToCarry(std::string_view word, int column) {
  if (column <= kChatWrapColumn) return std::nullopt;
  if (word.size() > kLongestCarriedWord) return "";
  return std::string(word);
}

}  // namespace sgpt
