// Any terminfo string, as a terminal's entry may hold it, filled in with
// any parameters: FillParameters reads nothing outside the string, gives the
// same bytes each time (no state is kept from call to call), and passes text
// without a '%' through as it stands, up to a NUL.
//
// fuzz-sources: platform/term/terminfo_strings.cpp

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/term/terminfo_strings.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first bytes are nine parameters of a byte each, signed; the rest is
  // the capability.
  std::array<int, 9> parameters{};
  size_t at = 0;
  for (; at < parameters.size() && at < size; ++at) parameters[at] = int8_t(data[at]);
  const std::string_view capability(reinterpret_cast<const char*>(data) + at, size - at);
  const std::string filled = FillParameters(capability, parameters);
  Require(FillParameters(capability, parameters) == filled, "the same bytes each time");
  if (capability.find('%') == std::string_view::npos) {
    Require(filled == capability.substr(0, capability.find('\0')),
            "text without a parameter passes as it stands");
  }
  return 0;
}
