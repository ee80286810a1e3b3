#include "setup/read_answer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sgpt {
namespace {

TEST(ParseAnswerItemTest, TakesTheLineAsOneItem) {
  struct Case {
    std::string line;
    std::optional<std::string> answer;  // nothing: "Redo from start"
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"Night Owl BBS", "Night Owl BBS"},
      {"  \t\n 2  ", "2"},
      {"2\t", "2\t"},  // only spaces are trimmed at the end
      {"c:\\wildcat\\", "c:\\wildcat\\"},
      {"Owl, The", std::nullopt},
      {"Owl,", std::nullopt},
      {",", std::nullopt},
      {"\"Owl, The\"", "Owl, The"},
      {"  \"  padded  \"  \t", "  padded  "},
      {"\"\"", ""},
      {"\"", ""},
      {"\"unclosed, with comma", "unclosed, with comma"},
      {"\"Owl\" BBS", std::nullopt},
      {"\"Owl\",", std::nullopt},
      {"\"Owl\"\"", std::nullopt},
      {"Owl \"The\" BBS", "Owl \"The\" BBS"},  // a quote inside an item stays
      {"Owl \"a,b\"", std::nullopt},           // quotes only count in front
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseAnswerItem(c.line), c.answer) << "line [" << c.line << "]";
  }
}

}  // namespace
}  // namespace sgpt
