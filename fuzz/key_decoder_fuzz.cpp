// Bytes typed at the console, cut into two reads anywhere: the keys must be
// the same as when they came in one read, every byte must be used up once the
// input is taken as whole, and no key may be longer than its bytes.
//
// fuzz-sources: platform/term/key_decoder.cpp platform/term/code_page_437.cpp
// fuzz-sources: platform/term/utf8.cpp

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/term/key_decoder.h"

using namespace sgpt;

namespace {

// A terminal with a sequence that is a prefix of others' forms.
std::vector<KeySequence> Terminal() {
  return {{"\x1B[31~", PcKey{0, 0x41, 0}},
          {"\x1BOA", PcKey{0, 0x48, 0x80}},
          {"\x1B[[A", PcKey{0, 0x3B, 0}}};
}

std::vector<PcKey> Drain(KeyDecoder& decoder, bool complete) {
  std::vector<PcKey> keys;
  while (auto key = decoder.Next(complete)) keys.push_back(*key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 0x80) == 0;
  const size_t cut = size > 1 ? data[0] % size : 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  KeyDecoder whole(Terminal(), utf8);
  whole.Feed(bytes);
  std::vector<PcKey> expected = Drain(whole, false);
  for (PcKey key : Drain(whole, true)) expected.push_back(key);
  Require(!whole.Pending(), "every byte used up");
  Require(expected.size() <= bytes.size(), "at most one key per byte");

  KeyDecoder split(Terminal(), utf8);
  const size_t at = cut < bytes.size() ? cut : bytes.size();
  split.Feed(bytes.substr(0, at));
  std::vector<PcKey> keys = Drain(split, false);
  split.Feed(bytes.substr(at));
  for (PcKey key : Drain(split, false)) keys.push_back(key);
  for (PcKey key : Drain(split, true)) keys.push_back(key);
  Require(keys == expected, "the same keys however the bytes were read");
  return 0;
}
