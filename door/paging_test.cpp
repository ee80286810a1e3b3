#include <gtest/gtest.h>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

int Count(const std::string& text, std::string_view what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(Paging, PausesAtTheCallersPageLengthUntilNonStop) {
  DoorHarness h;
  h.SetUpRemoteCaller("GR", "10");
  h.door.StartUp("SGPT.CFG");
  h.line.sent.clear();
  // "so" ends in neither C nor N: the prompt comes again; then N for non-stop.
  h.line.CallerTypes("so\rN\r");
  for (int i = 1; i <= 16; ++i) {
    h.door.session.output.OutText = "L" + std::to_string(i);
    h.door.Emit();
  }
  const CallerStream c;
  const std::string prompt = c.BrightWhite() + "More: (" + c.LightGreen() + "Enter" +
                             c.BrightWhite() + ") or (" + c.LightGreen() + "C" +
                             c.BrightWhite() + ")ontinue, or (" + c.LightGreen() + "N" +
                             c.BrightWhite() + ")onstop? ";
  std::string expected;
  for (int i = 1; i <= 8; ++i) expected += "L" + std::to_string(i) + kCrLf;
  expected += std::string(kCrLf) + prompt + "so" + kCrLf + prompt + "N" + kCrLf;
  for (int i = 9; i <= 16; ++i) expected += "L" + std::to_string(i) + kCrLf;
  EXPECT_EQ(h.line.sent, expected);
  EXPECT_TRUE(h.door.session.output.nonStop);
}

// The pause comes when the count reaches the page length less two exactly; a
// count already past it (the instructions count each line twice) runs on.
TEST(Paging, PausesOnlyWhenTheCountEqualsThePageLengthLessTwo) {
  struct Case {
    int countBefore;
    bool pauses;
  } cases[] = {{6, false}, {7, true}, {8, false}, {20, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countBefore);
    DoorHarness h;
    h.SetUpRemoteCaller("GR", "10");
    h.door.StartUp("SGPT.CFG");
    h.door.session.output.nonStop = false;
    h.door.session.output.lineCount = c.countBefore;
    h.line.sent.clear();
    h.line.CallerTypes("\r");
    h.door.session.output.OutText = "x";
    h.door.Emit();
    EXPECT_EQ(Count(h.line.sent, "More: ("), c.pauses ? 1 : 0);
    EXPECT_EQ(h.door.session.output.lineCount, c.pauses ? 0 : c.countBefore + 1);
  }
}

// The answer to More is its last character: "cN" is non-stop, "Nc" goes on,
// and an answer ending in anything else asks again.
TEST(Paging, MoreTakesTheLastCharacterOfTheAnswer) {
  struct Case {
    const char* answers;
    int prompts;
    bool nonStop;
  } cases[] = {{"cN\r", 1, true},
               {"Nc\r", 1, false},
               {"nC\r", 1, false},
               {"Cx\rcn\r", 2, true},
               {"\r", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answers);
    DoorHarness h;
    h.SetUpRemoteCaller();
    h.door.StartUp("SGPT.CFG");
    h.door.session.output.nonStop = false;
    h.line.sent.clear();
    h.line.CallerTypes(c.answers);
    h.door.MorePrompt();
    EXPECT_EQ(Count(h.line.sent, "More: ("), c.prompts);
    EXPECT_EQ(h.door.session.output.nonStop, c.nonStop);
  }
}

TEST(Paging, InstructionsPauseEveryEighteenLinesWhateverTheAnswer) {
  struct Case {
    int lines;
    const char* answers;
    int prompts;
  };
  const Case cases[] = {{40, "N\r\r", 2}, {40, "\rC\r", 2}, {18, "\r", 1}, {17, "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines");
    DoorHarness h;
    h.SetUpRemoteCaller("GR", "");  // no page length: only the display pauses
    std::string text;
    for (int i = 1; i <= c.lines; ++i) text += "Line " + std::to_string(i) + "\r\n";
    h.dir.WriteFile("sgpt.txt", text);
    h.door.StartUp("SGPT.CFG");
    h.line.sent.clear();
    h.line.CallerTypes(std::string(c.answers) + "\r");
    h.door.ShowInstructions();
    EXPECT_EQ(Count(h.line.sent, "More: ("), c.prompts);
    EXPECT_EQ(Count(h.line.sent, "] to continue..."), 1);
    EXPECT_EQ(Count(h.line.sent, "\x1B[1;37;40mLine "), c.lines);
    if (c.lines == 40) {
      // Lines 37 to 40 come after the second pause.
      EXPECT_LT(h.line.sent.rfind("More: ("), h.line.sent.find("Line 37\r\n"));
    }
  }
}

TEST(Paging, InstructionsReachTheCallerUnchanged) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.dir.WriteFile("SGPT.TXT",
                  "\x1B[5mBlink\x1B[0m\nLF only\rCR only\r\n\x1A after end of file");
  h.door.StartUp("SGPT.CFG");
  h.line.sent.clear();
  h.line.CallerTypes("\r");
  h.door.ShowInstructions();
  const CallerStream c;
  EXPECT_EQ(h.line.sent, c.Clear() + c.BrightWhite() + "\x1B[5mBlink\x1B[0m" + kCrLf +
                             c.BrightWhite() + "LF only" + kCrLf + c.BrightWhite() +
                             "CR only" + kCrLf + CallerStream::PlaceFixed(22, 1) +
                             c.PressEnter() + kCrLf);
}

// An overlong line of the instructions is shown as its first bytes, one
// line, and the next line follows it.
TEST(Paging, AnOverlongInstructionsLineIsOneLine) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.dir.WriteFile("SGPT.TXT", std::string(kMaxLineBytes + 900, 'w') + "\r\nnext\r\n");
  h.door.StartUp("SGPT.CFG");
  h.line.sent.clear();
  h.line.CallerTypes("\r");
  h.door.ShowInstructions();
  const CallerStream c;
  EXPECT_EQ(h.line.sent, c.Clear() + c.BrightWhite() + std::string(kMaxLineBytes, 'w') +
                             kCrLf + c.BrightWhite() + "next" + kCrLf +
                             CallerStream::PlaceFixed(22, 1) + c.PressEnter() + kCrLf);
}

}  // namespace
}  // namespace sgpt
