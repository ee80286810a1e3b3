#pragma once

// The caller's keys from the caller's bytes: the escape sequences of the
// caller's cursor and function keys are passed over, since no prompt of the
// door takes them, and every other byte is a key.

#include <chrono>
#include <optional>
#include <string>

namespace sgpt {

// Where the caller's bytes come from; abstract so that the reader can be
// tested on a scripted stream.
class CallerByteSource {
 public:
  virtual ~CallerByteSource() = default;
  // The caller's next byte, waiting at most `longest` for it to come (zero:
  // only a byte that is there already).
  virtual std::optional<char> NextByte(std::chrono::milliseconds longest) = 0;
};

class CallerKeyReader {
 public:
  // A terminal sends a key's escape sequence in one go: a byte that comes
  // later than this after the ESC is a key of its own.
  static constexpr std::chrono::milliseconds kSequenceGap{250};
  // Parameter and intermediate bytes a sequence may have before it is given
  // up on, so that a stream of them cannot hold the door.
  static constexpr int kLongestSequence = 32;

  explicit CallerKeyReader(CallerByteSource& source) : source_(source) {}

  // The caller's next key, if one has come: a byte, with DEL taken as the
  // Backspace it stands for. The sequences CSI (ESC [, with its parameters;
  // ESC [ [ and a letter for the Linux console's F1 to F5) and SS3 (ESC O and
  // one byte) are read whole and passed over, waiting up to kSequenceGap for
  // each of their bytes; an ESC that starts none is a key of its own, and a
  // byte that cannot go on a sequence is kept as the next key.
  std::optional<std::string> NextKey();

 private:
  // A byte held back first, else one from the source.
  std::optional<char> Byte(std::chrono::milliseconds longest);
  // Reads the rest of a sequence that began with ESC and `introducer`.
  void SkipEscapeSequence(char introducer);
  // Reads a sequence's final byte; another byte is held back as a key.
  void SkipFinalByte();

  CallerByteSource& source_;
  // A byte read to end an escape sequence and not part of it.
  std::optional<char> held_;
};

}  // namespace sgpt
