// What a caller's terminal sends, any bytes: the door takes them the same
// way however the reads split them, in UTF-8 and in code page 437; what it
// took in UTF-8 shows on the caller's terminal as the characters it stands
// for; and the cursor reports of the terminal probe come out of the bytes
// whole, the same however split, the other bytes passing in their order.
//
// fuzz-sources: platform/term/caller_terminal.cpp platform/term/code_page_437.cpp
// fuzz-sources: platform/term/utf8.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/term/caller_terminal.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const bool utf8 : {true, false}) {
    CallerInputDecoder once(utf8);
    const std::string whole = once.Take(bytes) + once.Release();
    for (size_t step : {1, 2, 3}) {
      CallerInputDecoder decoder(utf8);
      std::string split;
      for (size_t at = 0; at < bytes.size(); at += step)
        split += decoder.Take(bytes.substr(at, step));
      split += decoder.Release();
      Require(split == whole, "the same however the reads split");
    }
    Require(whole.size() <= bytes.size(), "never more characters than bytes");
    if (utf8) {
      const CallerTerminal terminal{CallerTerminal::Kind::kAnsiBbs,
                                    CallerTerminal::Charset::kUtf8};
      Require(CallerInputDecoder().Take(ForCallerTerminal(whole, terminal)) == whole,
              "what was taken reads back through the caller's terminal");
    }
  }
  CursorReportReader once;
  const std::string passed = once.Take(bytes) + once.Release();
  for (size_t step : {1, 2, 5}) {
    CursorReportReader reader;
    std::string split;
    for (size_t at = 0; at < bytes.size(); at += step)
      split += reader.Take(bytes.substr(at, step));
    split += reader.Release();
    Require(split == passed && reader.reports() == once.reports(),
            "reports the same however the reads split");
  }
  // What passes is the caller's bytes in their order, short of at least a
  // report's six bytes for each report taken.
  size_t at = 0;
  for (const char byte : passed) {
    at = bytes.find(byte, at);
    Require(at != std::string_view::npos, "only the caller's bytes pass, in order");
    ++at;
  }
  Require(passed.size() + 6 * once.reports().size() <= bytes.size(),
          "only the reports' bytes are taken out");
  return 0;
}
