#include "door/chat_word.h"

#include <gtest/gtest.h>

namespace sgpt {
namespace {

TEST(ChatWordTest, TheWordFollowsTheKeys) {
  struct Case {
    const char* word;
    const char* key;
    const char* after;
  };
  const Case cases[] = {
      {"", "a", "a"},   {"ab", "c", "abc"}, {"abc", "\b", "ab"},      {"", "\b", ""},
      {"abc", " ", ""}, {"abc", "\r", ""},  {"ab", "\x1B", "ab\x1B"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(testing::Message() << '"' << test.word << "\" + \"" << test.key << '"');
    EXPECT_EQ(ChatWordAfter(test.word, test.key), test.after);
  }
}

TEST(ChatWordTest, PastColumn72AWordOfUpTo11IsCarriedAndALongerOneBroken) {
  struct Case {
    std::string word;
    int column;
    std::optional<std::string> carried;
  };
  const Case cases[] = {
      {"abc", 72, std::nullopt},
      {"abc", 73, "abc"},
      {"", 73, ""},
      {"abcdefghijk", 73, "abcdefghijk"},
      {"abcdefghijkl", 73, ""},
      {"abcdefghijkl", 80, ""},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.word + " at " + std::to_string(test.column));
    EXPECT_EQ(ChatWordToCarry(test.word, test.column), test.carried);
  }
}

}  // namespace
}  // namespace sgpt
