// Every setup answer passes through the item parser: any typed line must give
// an item or a request to type it again, never more than was typed, and any
// text without a double quote must come back whole when typed within quotes.
//
// fuzz-sources: setup/read_answer.cpp

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "setup/read_answer.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view line(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> item = ParseAnswerItem(line);
  if (item) {
    Require(item->size() <= line.size(), "no longer than the line");
    Require(line.find(*item) != std::string_view::npos, "taken from the line");
    if (line.find('"') == std::string_view::npos) {
      Require(item->find(',') == std::string::npos, "an unquoted item has no comma");
      Require(item->empty() || item->back() != ' ', "no trailing space");
    }
  } else {
    Require(line.find_first_of(",\"") != std::string_view::npos,
            "only a comma or a quote makes a line be typed again");
  }
  if (line.find('"') == std::string_view::npos) {
    Require(ParseAnswerItem("\"" + std::string(line) + "\"") == std::string(line),
            "a quoted text comes back whole");
  }
  return 0;
}
