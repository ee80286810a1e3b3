#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "platform/pc/keyboard.h"
#include "platform/term/key_decoder.h"

namespace sgpt {

class CursesTerminal;

// The console keyboard: the terminal's bytes, read through curses without
// waiting, decoded by a KeyDecoder that knows the terminal's own key
// sequences from its terminfo entry. A resize repaints and gives no key.
class NcursesKeyboard : public Keyboard {
 public:
  explicit NcursesKeyboard(std::shared_ptr<CursesTerminal> terminal);
  NcursesKeyboard(const NcursesKeyboard&) = delete;
  NcursesKeyboard& operator=(const NcursesKeyboard&) = delete;
  // Nothing while the terminal is handed to another program. Bytes that may
  // begin a longer key (ESC, part of a sequence) wait briefly for the rest,
  // as a terminal sends a key's sequence at once.
  std::optional<PcKey> Poll() override;
  int WaitDescriptor() const override;
  // A terminal that hung up has no more keys.
  bool AtEnd() const override { return HungUp(); }
  bool HungUp() const override;
  void NoteHangUp() override;
  // Reads what is waiting at once, without curses asking poll(2) first.
  void NoteInputReady() override;

 private:
  void ReadWaitingBytes();

  std::shared_ptr<CursesTerminal> terminal_;
  KeyDecoder decoder_;
  bool readyBytesFed_ = false;
  // When a look last found nothing (the terminal's clock's monotonic
  // reading) and the terminal's paint count then; none after a key.
  std::optional<std::chrono::nanoseconds> emptyLookAt_;
  uint64_t emptyLookPaints_ = 0;
};

}  // namespace sgpt
