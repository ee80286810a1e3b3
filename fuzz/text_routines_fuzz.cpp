// Typed answers and file values reach these routines unchecked.
//
// fuzz-sources: common/text_routines.cpp

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "fuzz/fuzz_support.h"

using namespace sgpt;

namespace {

std::string WithoutCommas(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c != ',') out += c;
  }
  return out;
}

void CheckParseNumber(std::string_view text) {
  double value = ParseNumber(text);
  // NaN would fail each == below, so the value is first shown to be finite.
  Require(std::isfinite(value) && std::fabs(value) <= kParseNumberLimit,
          "finite, in range");
  Require(ParseNumber(" " + std::string(text)) == value, "leading blank skipped");
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    Require(ParseNumber(NumberText(value)) == value, "whole number text reads back");
  } else {
    // The result is dropped: for a fraction or a magnitude of 1e15 and more, the call only has to
    // return.
    NumberText(value);
  }
}

void CheckGroupThousands(std::string_view text) {
  std::string grouped = GroupThousands(text);
  if (text.size() <= 3) Require(grouped == text, "short text unchanged");
  // The input may hold commas of its own, so both sides are compared without them.
  Require(WithoutCommas(grouped) == WithoutCommas(text), "only commas added");
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::string expected(text);
    // Working from the right keeps the places still to come valid: 1234567 gets a comma at 4, then
    // at 1, giving 1,234,567.
    for (size_t at = expected.size(); at > 3; at -= 3) expected.insert(at - 3, 1, ',');
    Require(grouped == expected, "digits grouped by three");
  }
}

void CheckCentreText(std::string_view text) {
  std::string centred = CentreText(text);
  if (text.size() >= 79) {
    Require(centred == text, "long text unchanged");
    return;
  }
  size_t blanks = centred.size() - text.size();
  Require(centred.compare(blanks, std::string::npos, text) == 0, "text at the end");
  // For a text of blanks alone the search gives npos, which still passes.
  Require(centred.find_first_not_of(' ') >= blanks, "only blanks in front");
  // At most 78 bytes get here, so the room is at least 2 and cannot wrap. Length 75 leaves 5,
  // where 2 passes and 3 does not; length 77 leaves 3, where the even 2 passes.
  size_t room = 80 - text.size();
  Require(
      blanks == room / 2 || (room % 2 == 1 && blanks == room / 2 + 1 && blanks % 2 == 0),
      "half the room, halves to even");
}

void CheckPadAndUpper(std::string_view text, size_t width) {
  std::string padded = PadRight(text, width);
  Require(padded.size() == std::max(width, text.size()) &&
              padded.compare(0, text.size(), text) == 0,
          "padding");
  std::string upper = UpperCase(text);
  Require(upper.size() == text.size(), "same length");
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    char expected = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    Require(upper[i] == expected, "a to z only");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  CheckParseNumber(text);
  CheckGroupThousands(text);
  CheckCentreText(text);
  // The first byte doubles as the width, 0 to 255; empty input has no first byte to read.
  CheckPadAndUpper(text, size == 0 ? 0 : data[0]);
  return 0;
}
