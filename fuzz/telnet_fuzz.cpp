// The caller's telnet client sends any bytes: the filter must take them the
// same way however the reads split them, never pass on a command, and answer
// only with whole negotiations.
//
// fuzz-sources: platform/term/telnet.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/term/telnet.h"

using namespace sgpt;

namespace {

// The input whole, or cut into reads at every `step` bytes.
TelnetFilter::Received ReceiveInReads(std::string_view bytes, size_t step) {
  TelnetFilter filter;
  TelnetFilter::Received all;
  for (size_t at = 0; at < bytes.size(); at += step) {
    TelnetFilter::Received part = filter.Receive(bytes.substr(at, step));
    all.data += part.data;
    all.replies += part.replies;
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const TelnetFilter::Received whole = ReceiveInReads(bytes, bytes.size() + 1);
  for (size_t step : {1, 2, 3, 7}) {
    const TelnetFilter::Received split = ReceiveInReads(bytes, step);
    Require(split.data == whole.data, "data independent of how reads split");
    Require(split.replies == whole.replies, "replies independent of how reads split");
  }
  Require(whole.data.size() <= bytes.size(), "the filter never adds data");
  Require(whole.replies.size() % 3 == 0, "replies are whole negotiations");
  for (size_t at = 0; at < whole.replies.size(); at += 3) {
    const auto verb = static_cast<uint8_t>(whole.replies[at + 1]);
    Require(static_cast<uint8_t>(whole.replies[at]) == telnet::kIac &&
                verb >= telnet::kWill && verb <= telnet::kDont,
            "a reply is IAC and a verb");
  }

  // What the door sends comes back as it was sent when it holds no CR.
  std::string plain(bytes);
  std::erase(plain, '\r');
  TelnetFilter peer;
  Require(peer.Receive(TelnetEscape(plain)).data == plain, "escaped data reads back");
  return 0;
}
