// What a UTF-8 caller's terminal sends, any bytes: the door takes them the
// same way however the reads split them, keeps only ASCII and code page 437
// characters of what it could read, and what it took shows on the caller's
// terminal as the characters it stands for.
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
  const std::string whole = Utf8Decoder().Take(bytes);
  for (size_t step : {1, 2, 3}) {
    Utf8Decoder decoder;
    std::string split;
    for (size_t at = 0; at < bytes.size(); at += step)
      split += decoder.Take(bytes.substr(at, step));
    Require(split == whole, "the same however the reads split");
  }
  Require(whole.size() <= bytes.size(), "never more characters than bytes");
  const CallerTerminal utf8{CallerTerminal::Kind::kAnsiBbs,
                            CallerTerminal::Charset::kUtf8};
  Require(Utf8Decoder().Take(ForCallerTerminal(whole, utf8)) == whole,
          "what was taken reads back through the caller's terminal");
  return 0;
}
