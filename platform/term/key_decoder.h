#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/keyboard.h"

namespace sgpt {

// One terminal key sequence and the PC key it stands for.
struct KeySequence {
  std::string bytes;
  PcKey key;
};

// The keys a terminal sends as sequences, by terminfo capability name: the
// function keys (kf13 to kf60 are F1 to F12 with Shift, Ctrl, Ctrl+Shift and
// Alt, as xterm numbers them), the cursor and editing keys, and their
// modified forms (kUP3 is Alt+Up, kUP5 Ctrl+Up, ...).
struct TerminfoKey {
  std::string name;
  PcKey key;
};
std::span<const TerminfoKey> TerminfoKeyNames();

// The sequences of the terminal described by `lookup` (a capability name to
// its string, or null), for the keys of TerminfoKeyNames. Only sequences that
// begin with ESC are taken: a single byte is read as the character it is.
std::vector<KeySequence> TerminalKeySequences(
    const std::function<const char*(const char*)>& lookup);

// Turns the bytes typed at a terminal into PC keys. Each key is what a PC
// keyboard gives for it: a character, or character 0 and the scan code with
// the shift-state byte (08h Alt, 04h Ctrl, 02h Shift, 80h the separate
// cursor block).
//
// - A terminal sequence is looked up first among the terminal's own (from
//   terminfo), then among the common xterm, VT and Linux console forms;
//   xterm's modifier parameter ("ESC [1;5A", "ESC [15;3~") gives the PC's
//   Shift, Ctrl and Alt codes.
// - ESC followed at once by a letter, a digit or a punctuation key is that
//   key with Alt (its Alt scan code), and so is ESC ahead of an unmodified
//   cursor or function key's sequence; ESC alone is ESC.
// - A sequence the decoder does not know is one key with no character and
//   scan code 0, never dropped or typed.
// - Characters are UTF-8 (or single bytes of ISO 8859-1 when `utf8` is
//   false) and come out as their code page 437 byte; a character code page
//   437 lacks is a key with no character. A byte that is not valid UTF-8 is
//   dropped alone.
// - CR is Enter (13), DEL and BS are Backspace (8), NUL is Ctrl+@ (scan 03h);
//   other control characters, LF (Ctrl+J) among them, are themselves.
class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeySequence> terminalSequences = {}, bool utf8 = true);

  void Feed(std::string_view bytes);
  // The next key. With `complete` false, bytes that may still be the start
  // of a longer key (ESC, part of a sequence or of a character) wait for
  // more; with true they are taken as they are.
  std::optional<PcKey> Next(bool complete);
  // Bytes are held that make no key yet.
  bool Pending() const { return next_ < buffer_.size(); }

 private:
  // How many bytes make the next key, and the key (nothing: dropped);
  // 0 when more bytes are needed.
  struct Match {
    size_t length = 0;
    std::optional<PcKey> key;
  };
  Match MatchEscape(std::string_view bytes, bool complete) const;
  Match MatchCharacter(std::string_view bytes, bool complete) const;
  std::optional<size_t> KnownSequence(std::string_view bytes, bool complete,
                                      bool& needMore) const;

  std::vector<KeySequence> sequences_;
  bool utf8_;
  std::string buffer_;
  size_t next_ = 0;
};

}  // namespace sgpt
