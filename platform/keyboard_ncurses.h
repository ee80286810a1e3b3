#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "platform/keyboard.h"

namespace sgpt {

class CursesTerminal;

// One item of curses' wide-character input (wget_wch): a typed character, a
// function-key code (KEY_*), or nothing waiting.
struct CursesInput {
  enum class Kind { kNothing, kCharacter, kKeyCode };
  Kind kind = Kind::kNothing;
  int value = 0;
};

// One row of the key table: a curses function-key code and the PC key it
// stands for.
struct CursesKeyBinding {
  int keyCode;
  PcKey key;
};

// The key table: F1 to F12 with their PC scan codes (F8 gives ESC, which
// ends a chat), the separate cursor block (shift state 80h), the keypad
// without NumLock, Enter and Backspace. Codes missing from it have no PC key
// and are dropped.
std::span<const CursesKeyBinding> CursesKeyTable();

// The PC key of a curses function-key code, looked up in the key table.
std::optional<PcKey> DecodeCursesKey(int keyCode);

// The PC key of a typed character: CR and LF are Enter (13), DEL and BS are
// Backspace (8), other characters below 128 are themselves, and characters
// of code page 437 above 127 (é, £, box characters) their byte. Nothing for
// a character code page 437 lacks.
std::optional<PcKey> DecodeTypedCharacter(int character);

// The PC key Alt gives with a letter (either case): character 0, the
// letter's scan code and shift state 08h. Nothing for other characters.
std::optional<PcKey> DecodeAltLetter(int character);

// Turns curses input into PC keys. Terminals send Alt with a key as ESC
// followed at once by the key, so ESC and a letter is that Alt letter; ESC
// with '[' or 'O' opens a terminal sequence curses did not know, which is
// dropped whole rather than typed; an ESC with nothing after it (curses has
// waited its escape delay) is ESC. A resize reports to `onResize` and gives
// no key.
class CursesKeyDecoder {
 public:
  CursesKeyDecoder(std::function<CursesInput()> read, std::function<void()> onResize);
  // The next key, or nothing once the input has nothing waiting.
  std::optional<PcKey> Next();

 private:
  CursesInput Read();
  std::optional<PcKey> AfterEscape();
  void DropSequence(int introducer);

  std::function<CursesInput()> read_;
  std::function<void()> onResize_;
  std::optional<CursesInput> pushedBack_;
};

// The console keyboard read through curses without waiting.
class NcursesKeyboard : public Keyboard {
 public:
  explicit NcursesKeyboard(std::shared_ptr<CursesTerminal> terminal);
  NcursesKeyboard(const NcursesKeyboard&) = delete;
  NcursesKeyboard& operator=(const NcursesKeyboard&) = delete;
  // Nothing while the terminal is handed to another program.
  std::optional<PcKey> Poll() override;
  int WaitDescriptor() const override;
  // A terminal that hung up has no more keys.
  bool AtEnd() const override { return HungUp(); }
  bool HungUp() const override;
  void NoteHangUp() override;

 private:
  std::shared_ptr<CursesTerminal> terminal_;
  CursesKeyDecoder decoder_;
};

}  // namespace sgpt
