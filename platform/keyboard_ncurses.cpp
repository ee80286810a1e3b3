/*
 * Turns curses input into PC keys without waiting for any. NcursesKeyboard::Poll asks the decoder,
 * whose Next pulls items through a callback on the terminal and sends key codes to the key table,
 * characters to DecodeTypedCharacter and whatever follows an ESC to AfterEscape. An item read too
 * far goes into pushedBack_, which Read empties before it asks the terminal again, so no lookahead
 * is lost between calls.
 */
#include "platform/keyboard_ncurses.h"

#include <curses.h>

#include <array>

#include "platform/code_page_437.h"
#include "platform/console_view_ncurses.h"

namespace sgpt {

namespace {

constexpr int kEscape = 27;

constexpr PcKey Extended(uint8_t scan, uint8_t shift = 0) {
  return PcKey{0, scan, shift};
}

// Searched from the top, so the first row with a key code wins. KEY_HOME and KEY_A1 share scan
// code 47h and differ only in the cursor block's shift state.
const std::array<CursesKeyBinding, 30> kKeyTable = {{
    {KEY_F(1), Extended(0x3B)},
    {KEY_F(2), Extended(scan_code::kF2)},
    {KEY_F(3), Extended(0x3D)},
    {KEY_F(4), Extended(0x3E)},
    {KEY_F(5), Extended(0x3F)},
    {KEY_F(6), Extended(0x40)},
    {KEY_F(7), Extended(scan_code::kF7)},
    {KEY_F(8), PcKey{kEscape, 0, 0}},
    {KEY_F(9), Extended(0x43)},
    {KEY_F(10), Extended(scan_code::kF10)},
    {KEY_F(11), Extended(0x85)},
    {KEY_F(12), Extended(0x86)},
    {KEY_UP, Extended(scan_code::kUp, shift_state::kCursorBlock)},
    {KEY_DOWN, Extended(scan_code::kDown, shift_state::kCursorBlock)},
    {KEY_LEFT, Extended(0x4B, shift_state::kCursorBlock)},
    {KEY_RIGHT, Extended(0x4D, shift_state::kCursorBlock)},
    {KEY_HOME, Extended(0x47, shift_state::kCursorBlock)},
    {KEY_END, Extended(0x4F, shift_state::kCursorBlock)},
    {KEY_PPAGE, Extended(0x49, shift_state::kCursorBlock)},
    {KEY_NPAGE, Extended(0x51, shift_state::kCursorBlock)},
    {KEY_IC, Extended(0x52, shift_state::kCursorBlock)},
    {KEY_DC, Extended(0x53, shift_state::kCursorBlock)},
    {KEY_A1, Extended(0x47)},
    {KEY_A3, Extended(0x49)},
    {KEY_B2, Extended(0x4C)},
    {KEY_C1, Extended(0x4F)},
    {KEY_C3, Extended(0x51)},
    {KEY_BTAB, Extended(0x0F)},
    {KEY_ENTER, PcKey{13, 0, 0}},
    {KEY_BACKSPACE, PcKey{8, 0, 0}},
}};

// PC scan codes of the letter keys a to z.
constexpr std::array<uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

}  // namespace

std::span<const CursesKeyBinding> CursesKeyTable() { return kKeyTable; }

std::optional<PcKey> DecodeCursesKey(int keyCode) {
  for (const CursesKeyBinding& binding : kKeyTable) {
    if (binding.keyCode == keyCode) return binding.key;
  }
  return std::nullopt;
}

std::optional<PcKey> DecodeTypedCharacter(int character) {
  if (character == '\r' || character == '\n') return PcKey{13, 0, 0};
  if (character == 127 || character == 8) return PcKey{8, 0, 0};
  // Character 0 would read as an extended key without a scan code.
  if (character > 0 && character < 128) {
    return PcKey{static_cast<uint8_t>(character), 0, 0};
  }
  if (character >= 128) {
    // From 128 up the value is taken as a Unicode code point: E9h (é) becomes byte 130.
    if (auto byte = UnicodeToCp437High(static_cast<char32_t>(character))) {
      return PcKey{*byte, 0, 0};
    }
  }
  return std::nullopt;
}

std::optional<PcKey> DecodeAltLetter(int character) {
  // Folding the case first keeps the index within the 26 entries: 'D' becomes 'd', index 3, scan
  // code 20h.
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (character < 'a' || character > 'z') return std::nullopt;
  return Extended(kLetterScan[character - 'a'], shift_state::kAlt);
}

CursesKeyDecoder::CursesKeyDecoder(std::function<CursesInput()> read,
                                   std::function<void()> onResize)
    : read_(std::move(read)), onResize_(std::move(onResize)) {}

// Items that give no key are skipped and the loop reads on, so an empty result means that nothing
// was waiting, not that one item was dropped.
std::optional<PcKey> CursesKeyDecoder::Next() {
  for (;;) {
    CursesInput input = Read();
    switch (input.kind) {
      case CursesInput::Kind::kNothing:
        return std::nullopt;
      case CursesInput::Kind::kKeyCode:
        if (input.value == KEY_RESIZE) {
          onResize_();
        } else if (auto key = DecodeCursesKey(input.value)) {
          return key;
        }
        break;
      case CursesInput::Kind::kCharacter:
        if (input.value == kEscape) {
          if (auto key = AfterEscape()) return key;
        } else if (auto key = DecodeTypedCharacter(input.value)) {
          return key;
        }
        break;
    }
  }
}

CursesInput CursesKeyDecoder::Read() {
  if (pushedBack_) {
    CursesInput input = *pushedBack_;
    pushedBack_.reset();
    return input;
  }
  return read_();
}

// Called with the ESC already taken. An item that does not belong to it is put back and the ESC
// returned first: ESC and '1' give ESC now and '1' at the following call. An empty result means
// the input was dropped, and Next goes on reading.
std::optional<PcKey> CursesKeyDecoder::AfterEscape() {
  CursesInput next = Read();
  if (next.kind == CursesInput::Kind::kCharacter) {
    if (next.value == '[' || next.value == 'O') {
      CursesInput after = Read();
      // ESC and 'O' with nothing behind them can only be Alt with a capital O; ESC and '[' alone
      // give no key.
      if (after.kind == CursesInput::Kind::kNothing) {
        return next.value == 'O' ? DecodeAltLetter('O') : std::nullopt;
      }
      // Put back so that DropSequence sees the sequence from its first character.
      pushedBack_ = after;
      DropSequence(next.value);
      return std::nullopt;
    }
    if (auto key = DecodeAltLetter(next.value)) return key;
  }
  if (next.kind != CursesInput::Kind::kNothing) pushedBack_ = next;
  return PcKey{kEscape, 0, 0};
}

void CursesKeyDecoder::DropSequence(int introducer) {
  if (introducer == 'O') {
    Read();  // one final character
    return;
  }
  // Parameters and intermediates, up to and including the final byte.
  for (;;) {
    CursesInput input = Read();
    if (input.kind != CursesInput::Kind::kCharacter) {
      if (input.kind == CursesInput::Kind::kKeyCode) pushedBack_ = input;
      return;
    }
    // In "1;5A" the characters 31h, 3Bh and 35h are skipped and 41h ends the sequence.
    if (input.value >= 0x40 && input.value <= 0x7E) return;
    // Such a character cannot be part of the sequence, so it is decoded as typed: ESC, '[' and CR
    // still give Enter.
    if (input.value < 0x20 || input.value > 0x3F) {
      pushedBack_ = input;
      return;
    }
  }
}

// Both callbacks hold `this`, so the keyboard must stay at its address. Any result of ReadInput
// other than OK or KEY_CODE_YES counts as nothing waiting, which ends the loop in Next.
NcursesKeyboard::NcursesKeyboard(std::shared_ptr<CursesTerminal> terminal)
    : terminal_(std::move(terminal)),
      decoder_(
          [this] {
            int value = 0;
            switch (terminal_->ReadInput(value)) {
              case OK:
                return CursesInput{CursesInput::Kind::kCharacter, value};
              case KEY_CODE_YES:
                return CursesInput{CursesInput::Kind::kKeyCode, value};
              default:
                return CursesInput{};
            }
          },
          [this] { terminal_->Redraw(); }) {}

std::optional<PcKey> NcursesKeyboard::Poll() {
  // The decoder is not asked at all here, so the other program's input is left alone and a
  // pushed-back item waits for a later poll.
  if (terminal_->suspended()) return std::nullopt;
  return decoder_.Next();
}

int NcursesKeyboard::WaitDescriptor() const { return terminal_->inputDescriptor(); }

bool NcursesKeyboard::HungUp() const { return terminal_->hungUp(); }

void NcursesKeyboard::NoteHangUp() { terminal_->HangUp(); }

}  // namespace sgpt
