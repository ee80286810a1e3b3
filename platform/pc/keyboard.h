#pragma once

#include <cstdint>
#include <optional>

namespace sgpt {

// A key as the PC keyboard reports it: a character, or character 0 and a scan
// code for a key that has none, together with the shift-state byte
// (08h Alt, 20h NumLock, 80h the separate cursor block).
struct PcKey {
  uint8_t character = 0;
  uint8_t scan = 0;
  uint8_t shift = 0;
  bool extended() const { return character == 0; }
  bool operator==(const PcKey&) const = default;
};

namespace scan_code {
inline constexpr uint8_t kAltD = 0x20;
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF7 = 0x41;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kDown = 0x50;
}  // namespace scan_code

namespace shift_state {
inline constexpr uint8_t kAlt = 0x08;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCursorBlock = 0x80;
}  // namespace shift_state

// The console keyboard. Abstract so it can be scripted in tests and absent
// when the program runs headless.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The next key, without waiting; nothing when no key is waiting.
  virtual std::optional<PcKey> Poll() = 0;
  // A descriptor that becomes readable when a key may be waiting, or -1.
  virtual int WaitDescriptor() const { return -1; }
  // True once no key can ever come again (the keys were read from an input
  // that has ended).
  virtual bool AtEnd() const { return false; }
  // True once the terminal the keys come from has hung up: no key comes
  // again and nothing can be shown on it.
  virtual bool HungUp() const { return false; }
  // A wait found WaitDescriptor() hung up.
  virtual void NoteHangUp() {}
  // A wait found WaitDescriptor() readable: the keyboard may read it
  // without asking again.
  virtual void NoteInputReady() {}
};

// No console keyboard: never has a key.
class NoKeyboard : public Keyboard {
 public:
  std::optional<PcKey> Poll() override { return std::nullopt; }
};

}  // namespace sgpt
