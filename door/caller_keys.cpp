// The caller's keys: escape sequences passed over, DEL as Backspace.
#include "door/caller_keys.h"

#include <utility>

namespace sgpt {
namespace {

constexpr char kEscape = 27;
// What the Backspace key of most of today's terminals sends.
constexpr char kDelete = 127;
constexpr std::chrono::milliseconds kNoWait{0};

bool IsFinalByte(char byte) { return byte >= 0x40 && byte <= 0x7E; }
// Parameter (0-9 ; < = > ?) and intermediate (blank to /) bytes of a CSI.
bool IsSequenceBody(char byte) { return byte >= 0x20 && byte <= 0x3F; }

}  // namespace

std::optional<char> CallerKeyReader::Byte(std::chrono::milliseconds longest) {
  if (held_) return std::exchange(held_, std::nullopt);
  return source_.NextByte(longest);
}

void CallerKeyReader::SkipFinalByte() {
  const std::optional<char> final = Byte(kSequenceGap);
  if (final && !IsFinalByte(*final)) held_ = final;
}

void CallerKeyReader::SkipEscapeSequence(char introducer) {
  if (introducer == 'O') return SkipFinalByte();  // SS3: F1 to F4, keypad keys
  for (int length = 0; length < kLongestSequence; ++length) {
    const std::optional<char> byte = Byte(kSequenceGap);
    if (!byte) return;
    // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
    if (length == 0 && *byte == '[') return SkipFinalByte();
    if (IsFinalByte(*byte)) return;
    if (!IsSequenceBody(*byte)) {
      held_ = byte;  // no sequence goes on with it: a key of its own
      return;
    }
  }
}

std::optional<std::string> CallerKeyReader::NextKey() {
  for (;;) {
    const std::optional<char> byte = Byte(kNoWait);
    if (!byte) return std::nullopt;
    if (*byte == kDelete) return "\b";
    if (*byte != kEscape) return std::string(1, *byte);
    const std::optional<char> next = Byte(kSequenceGap);
    if (next != '[' && next != 'O') {
      held_ = next;
      return std::string(1, kEscape);
    }
    SkipEscapeSequence(*next);
  }
}

}  // namespace sgpt
