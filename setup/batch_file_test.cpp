/*
 * Checks the batch file's name, its exact text and the displayed paths against literal strings.
 * Answers builds the input and runs the prefix answer through BatchPrefixFor, so the name tests
 * cover that conversion as well.
 */
#include "setup/batch_file.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt {
namespace {

// Drives and directories are given in lower case so that the expected texts show the upper-casing.
// The type is stored, but the functions tested here do not read it.
SetupAnswers Answers(BbsType type, std::string prefixAnswer, std::string number,
                     std::string command) {
  SetupAnswers answers;
  answers.bbsType = type;
  answers.batchPrefix = BatchPrefixFor(prefixAnswer);
  answers.doorNumber = std::move(number);
  answers.doorDrive = "c";
  answers.doorDirectory = "wildcat\\doors\\sgpt";
  answers.bbsDrive = "c";
  answers.bbsDirectory = "wildcat";
  answers.bbsCommand = std::move(command);
  return answers;
}

TEST(BatchFileTest, NameAndSevenLines) {
  struct Case {
    SetupAnswers answers;
    std::string name;
    std::string text;
  };
  // The cases cover both letter cases of the yes answer, an empty command, which still yields a
  // seventh, blank line, and a free-form prefix, which stays in lower case in the name.
  const Case cases[] = {
      {Answers(BbsType::kWildcat1, "y", "5", "CAT"), "DOOR5.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nCAT\r\n"},
      {Answers(BbsType::kWildcat3, "Y", "5", ""), "DOOR5.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\n\r\n"},
      {Answers(BbsType::kOther, "n", "12", "pcboard"), "LIVE12.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nPCBOARD\r\n"},
      {Answers(BbsType::kOther, "maybe", "7", "pcb"), "maybe7.BAT",
       "ECHO OFF\r\nC:\r\nCD\\WILDCAT\\DOORS\\SGPT\r\nSGPT SGPT.CFG\r\nC:\r\n"
       "CD\\WILDCAT\r\nPCB\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BatchFileName(c.answers), c.name);
    EXPECT_EQ(BatchFileText(c.answers), c.text) << c.name;
  }
}

TEST(BatchFileTest, TypedColonsAndBackslashesAreKept) {
  SetupAnswers answers = Answers(BbsType::kWildcat1, "N", "", "CAT");
  // These fields are replaced after the helper has run, to pin down that separators are added
  // without looking at what was typed: "d:" becomes "D::", and an empty drive leaves a lone colon.
  answers.doorDrive = "d:";
  answers.doorDirectory = "\\sgpt";
  answers.bbsDrive = "";
  answers.bbsDirectory = "";
  EXPECT_EQ(BatchFileName(answers), "LIVE.BAT");
  EXPECT_EQ(BatchFileText(answers),
            "ECHO OFF\r\nD::\r\nCD\\\\SGPT\r\nSGPT SGPT.CFG\r\n:\r\nCD\\\r\nCAT\r\n");
  EXPECT_EQ(DoorPathText(answers), "D::\\\\SGPT");
  EXPECT_EQ(BbsPathText(answers), ":\\");
}

TEST(BatchFileTest, PrefixFromTheFirstAnswer) {
  struct Case {
    std::string answer;
    std::string prefix;
  };
  // Only the single letters count as yes or no; "yes" is kept whole as a prefix, and an empty
  // answer gives an empty one.
  const Case cases[] = {{"Y", "DOOR"},  {"y", "DOOR"}, {"N", "LIVE"},   {"n", "LIVE"},
                        {"yes", "yes"}, {"", ""},      {"Door", "Door"}};
  for (const Case& c : cases) EXPECT_EQ(BatchPrefixFor(c.answer), c.prefix) << c.answer;
}

}  // namespace
}  // namespace sgpt
