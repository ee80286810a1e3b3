/*
 * Feeds CallerKeyReader scripted bytes with simulated delays and compares the keys that come out.
 * ScriptedBytes stands in for the line and counts the reader's waits against each burst's delay,
 * so no real time passes; KeysOf drives the reader until neither the script nor the reader has a
 * byte left.
 */
#include "door/caller_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace sgpt {
namespace {

using std::chrono::milliseconds;

// Bytes that arrive together, `late` after the ones before them.
struct Burst {
  // In milliseconds.
  int late;
  std::string bytes;
};

// The caller's bytes as they arrive: a wait shorter than a burst's lateness
// finds nothing (and the burst comes that much nearer).
class ScriptedBytes : public CallerByteSource {
 public:
  explicit ScriptedBytes(const std::vector<Burst>& bursts) {
    for (const Burst& burst : bursts) {
      int late = burst.late;
      for (char byte : burst.bytes) {
        // Only the first byte of a burst carries the delay; the others are there as soon as it is.
        bytes_.push_back({milliseconds(late), byte});
        late = 0;
      }
    }
  }
  std::optional<char> NextByte(milliseconds longest) override {
    if (bytes_.empty()) return std::nullopt;
    // A delay equal to the wait still delivers. At 260 against a wait of 250 nothing comes, and 10
    // remain.
    if (bytes_.front().late > longest) {
      bytes_.front().late -= longest;
      return std::nullopt;
    }
    const char byte = bytes_.front().byte;
    bytes_.pop_front();
    return byte;
  }
  bool Empty() const { return bytes_.empty(); }
  // The door looks again later: the next byte has come by then.
  void LetTimePass() { bytes_.front().late = milliseconds(0); }

 private:
  struct Timed {
    milliseconds late;
    char byte;
  };
  std::deque<Timed> bytes_;
};

std::vector<std::string> KeysOf(const std::vector<Burst>& bursts) {
  ScriptedBytes source(bursts);
  CallerKeyReader reader(source);
  std::vector<std::string> keys;
  // An empty source is not the end: for ESC and "b" the reader returns ESC and still holds the
  // "b", which the second loop collects.
  while (!source.Empty()) {
    if (std::optional<std::string> key = reader.NextKey()) {
      keys.push_back(*key);
    } else if (!source.Empty()) {
      // NextKey starts with a wait of zero, which brings a late byte no nearer, so without this
      // the loop would never end.
      source.LetTimePass();
    }
  }
  while (std::optional<std::string> key = reader.NextKey()) keys.push_back(*key);
  return keys;
}

TEST(CallerKeyReaderTest, PassesOverTheCallersEscapeSequencesAndKeepsEveryOtherByte) {
  // Kept apart because a hex escape takes in every hex digit after it: "\x1Bb" would be read as
  // one number.
  const std::string esc = "\x1B";
  struct Case {
    const char* name;
    std::vector<Burst> bursts;
    std::vector<std::string> keys;
  };
  // The delays of 240 and 260 lie on either side of kSequenceGap. The final byte counts towards
  // kLongestSequence: 31 parameters and "x" make 32 reads, while after 32 parameters the "x" is
  // left over as a key.
  const Case cases[] = {
      {"plain bytes, controls too", {{0, "a\r\b\a"}}, {"a", "\r", "\b", "\a"}},
      {"DEL is Backspace", {{0, "\x7F"}}, {"\b"}},
      {"arrows between keys", {{0, "x\x1B[D\x1B[Cy"}}, {"x", "y"}},
      {"SS3 keys", {{0, "\x1BOP\x1BOw"}}, {}},
      {"parameters and intermediates", {{0, "\x1B[1;5C\x1B[?25h\x1B[15;2~\x1B[ q"}}, {}},
      {"the Linux console's F1", {{0, "\x1B[[A"}}, {}},
      {"ESC and a byte that starts no sequence", {{0, esc + "b"}}, {esc, "b"}},
      {"ESC before a sequence", {{0, "\x1B\x1B[A"}}, {esc}},
      {"ESC alone at the end", {{0, "\x1B"}}, {esc}},
      {"a CSI cut short by Enter", {{0, "\x1B[1\r"}}, {"\r"}},
      {"an SS3 cut short by Enter", {{0, "\x1BO\r"}}, {"\r"}},
      {"the Linux console's form cut short", {{0, "\x1B[[\r"}}, {"\r"}},
      {"the rest within the gap", {{0, esc}, {240, "[A"}}, {}},
      {"the rest after the gap", {{0, esc}, {260, "[A"}}, {esc, "[", "A"}},
      {"a parameter after the gap", {{0, "\x1B[1"}, {260, ";5C"}}, {";", "5", "C"}},
      {"an SS3 final after the gap", {{0, "\x1BO"}, {260, "P"}}, {"P"}},
      {"31 parameter bytes and a final",
       {{0, esc + "[" + std::string(31, '1') + "x"}},
       {}},
      {"32 parameter bytes: the sequence is given up",
       {{0, esc + "[" + std::string(32, '1') + "x"}},
       {"x"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(KeysOf(test.bursts), test.keys);
  }
}

}  // namespace
}  // namespace sgpt
