/*
 * Turns script text into key presses, one per byte, and hands them out in the order they were
 * pushed.
 */
#include "testing/fake_keyboard.h"

namespace sgpt {

void FakeKeyboard::PushText(std::string_view text) {
  for (char c : text) Push(PcKey{.character = static_cast<uint8_t>(c)});
}

std::optional<PcKey> FakeKeyboard::Poll() {
  if (keys_.empty()) return std::nullopt;
  PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace sgpt
