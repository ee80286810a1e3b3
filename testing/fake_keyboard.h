#pragma once

#include <deque>
#include <optional>
#include <string_view>

#include "platform/pc/keyboard.h"

namespace sgpt {

// A scripted console keyboard: keys come out in the order they were pushed.
// Built with `endsWhenEmpty`, it reports the end of input once the script is
// used up, as a keyboard reading a piped file does; otherwise an empty queue
// just means no key is waiting yet.
class FakeKeyboard : public Keyboard {
 public:
  explicit FakeKeyboard(bool endsWhenEmpty = false) : endsWhenEmpty_(endsWhenEmpty) {}

  void Push(PcKey key) { keys_.push_back(key); }
  // One key per byte, with no scan code: "\r" is Enter, "\b" Backspace.
  void PushText(std::string_view text);

  std::optional<PcKey> Poll() override;
  bool AtEnd() const override { return endsWhenEmpty_ && keys_.empty(); }
  // Hangs up when a wait reports its descriptor gone, as the console's does.
  bool HungUp() const override { return hungUp_; }
  void NoteHangUp() override { hungUp_ = true; }

  size_t pending() const { return keys_.size(); }

 private:
  std::deque<PcKey> keys_;
  bool endsWhenEmpty_;
  bool hungUp_ = false;
};

}  // namespace sgpt
