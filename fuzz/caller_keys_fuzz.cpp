// The caller's bytes, with a pause longer than the sequence gap before one of
// them: every key is one byte of the input, in the input's order (DEL as
// Backspace), never more keys than bytes, and bytes without an ESC among
// them are every one a key.
//
// fuzz-sources: door/caller_keys.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "door/caller_keys.h"
#include "fuzz/fuzz_support.h"

using namespace sgpt;

namespace {

// The bytes, the one at `late` coming after a pause of a second.
class Bytes : public CallerByteSource {
 public:
  Bytes(std::string_view bytes, size_t late) : bytes_(bytes), late_(late) {}
  std::optional<char> NextByte(std::chrono::milliseconds longest) override {
    if (next_ == bytes_.size()) return std::nullopt;
    if (next_ == late_ && !paused_) {
      paused_ = true;
      if (longest < std::chrono::seconds(1)) return std::nullopt;
    }
    return bytes_[next_++];
  }
  bool Empty() const { return next_ == bytes_.size(); }

 private:
  std::string_view bytes_;
  size_t late_;
  size_t next_ = 0;
  bool paused_ = false;
};

char AsKey(char byte) { return byte == '\x7F' ? '\b' : byte; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Bytes source(bytes, data[0] % size);
  CallerKeyReader reader(source);
  std::string keys;
  // Each look takes a byte or meets the pause once: a reader that stalls
  // leaves bytes unread after these looks.
  for (size_t looks = 0; looks <= 2 * bytes.size() + 2; ++looks) {
    const std::optional<std::string> key = reader.NextKey();
    if (key) {
      Require(key->size() == 1, "a key is one byte");
      keys += *key;
    } else if (source.Empty()) {
      break;
    }
  }
  Require(source.Empty(), "every byte read");
  while (const std::optional<std::string> key = reader.NextKey()) keys += *key;
  Require(keys.size() <= bytes.size(), "no more keys than bytes");
  size_t at = 0;
  for (char key : keys) {
    while (at < bytes.size() && AsKey(bytes[at]) != key) ++at;
    Require(at < bytes.size(), "the keys are bytes of the input, in order");
    ++at;
  }
  if (bytes.find('\x1B') == std::string_view::npos) {
    std::string all;
    for (char byte : bytes) all += AsKey(byte);
    Require(keys == all, "without an ESC every byte is a key");
  }
  return 0;
}
