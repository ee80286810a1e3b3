#include <gtest/gtest.h>

#include <vector>

#include "door/screens.h"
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
  h.Sent().clear();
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
  EXPECT_EQ(h.Sent(), expected);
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
    h.Sent().clear();
    h.line.CallerTypes("\r");
    h.door.session.output.OutText = "x";
    h.door.Emit();
    EXPECT_EQ(Count(h.Sent(), "More: ("), c.pauses ? 1 : 0);
    EXPECT_EQ(h.door.session.output.lineCount, c.pauses ? 0 : c.countBefore + 1);
  }
}

// The page length is the drop file's line as it stands at each line, even
// when it changed in the middle of a visit.
TEST(Paging, PageLengthIsReadAsItStandsAtEachLine) {
  DoorHarness h;
  h.SetUpRemoteCaller("GR", "10");
  h.door.StartUp("SGPT.CFG");
  h.door.session.output.nonStop = false;
  const auto pausesAfter = [&h](int countBefore) {
    h.door.session.output.lineCount = countBefore;
    h.Sent().clear();
    h.line.CallerTypes("\r");
    h.door.session.output.OutText = "x";
    h.door.Emit();
    return Count(h.Sent(), "More: (") == 1;
  };
  EXPECT_TRUE(pausesAfter(7));
  h.door.session.CallerInfo[door_sys::kScreenLength] = "20";
  EXPECT_FALSE(pausesAfter(7));
  EXPECT_TRUE(pausesAfter(17));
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
    h.Sent().clear();
    h.line.CallerTypes(c.answers);
    h.door.MorePrompt();
    EXPECT_EQ(Count(h.Sent(), "More: ("), c.prompts);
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
    h.Sent().clear();
    h.line.CallerTypes(std::string(c.answers) + "\r");
    ShowInstructions(h.door);
    EXPECT_EQ(Count(h.Sent(), "More: ("), c.prompts);
    EXPECT_EQ(Count(h.Sent(), "] to continue..."), 1);
    EXPECT_EQ(Count(h.Sent(), "\x1B[1;37;40mLine "), c.lines);
    if (c.lines == 40) {
      // Lines 37 to 40 come after the second pause.
      EXPECT_LT(h.Sent().rfind("More: ("), h.Sent().find("Line 37\r\n"));
    }
  }
}

TEST(Paging, InstructionsReachTheCallerUnchanged) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.dir.WriteFile("SGPT.TXT",
                  "\x1B[5mBlink\x1B[0m\nLF only\rCR only\r\n\x1A after end of file");
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  h.line.CallerTypes("\r");
  ShowInstructions(h.door);
  const CallerStream c;
  EXPECT_EQ(h.Sent(), c.Clear() + c.BrightWhite() + "\x1B[5mBlink\x1B[0m" + kCrLf +
                          c.BrightWhite() + "LF only" + kCrLf + c.BrightWhite() +
                          "CR only" + kCrLf + CallerStream::PlaceFixed(22, 1) +
                          c.PressEnter() + kCrLf);
}

// SGPT.TXT from a Linux editor is UTF-8: its characters are shown as their
// code page 437 bytes. A code page 437 file (one line not UTF-8 is enough)
// is shown as it stands.
TEST(Paging, AUtf8InstructionsFileIsReadAsItsCharacters) {
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::string> shown;
  } cases[] = {
      {"UTF-8",
       "\xEF\xBB\xBF"
       "Caf\xC3\xA9 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D\n"
       "\xE2\x95\x90\xE2\x95\x90 \xC2\xBD \xE2\x98\xBA \xE2\x80\xA6\n",
       {"Caf\x82 - \"quoted\"", "\xCD\xCD \xAB ? ..."}},
      {"code page 437",
       "Caf\x82 \xCD\xCD\r\n\xC3\xA9\r\n",
       {"Caf\x82 \xCD\xCD", "\xC3\xA9"}},
      {"a UTF-8 character cut by the line's end",
       "ok\nCaf\xC3\n\xA9\n",
       {"ok", "Caf\xC3", "\xA9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorHarness h;
    h.SetUpRemoteCaller();
    h.dir.WriteFile("SGPT.TXT", c.file);
    h.door.StartUp("SGPT.CFG");
    h.Sent().clear();
    h.line.CallerTypes("\r");
    ShowInstructions(h.door);
    const CallerStream stream;
    std::string expected = stream.Clear();
    for (const std::string& line : c.shown)
      expected += stream.BrightWhite() + line + kCrLf;
    EXPECT_EQ(h.Sent(),
              expected + CallerStream::PlaceFixed(22, 1) + stream.PressEnter() + kCrLf);
  }
}

// The door's output for a screen reaches the line in one write, made as the
// door waits for the caller; a long run with no wait goes a few KB at a time.
// The checks of the pieces of text read the clock once a screen, not once a
// piece.
TEST(Paging, EachScreenReachesTheLineInOneWriteAndReadsTheClockOnce) {
  DoorHarness h;
  h.SetUpRemoteCaller("GR", "");
  std::string text;
  for (int i = 1; i <= 90; ++i) text += "Line " + std::to_string(i) + "\r\n";
  h.dir.WriteFile("SGPT.TXT", text);
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  const int writesBefore = h.line.writes;
  int reads = h.clock.reads;
  std::vector<int> writesAtWaits;
  h.wait.onWait = [&] {
    h.clock.Advance(1);
    writesAtWaits.push_back(h.line.writes - writesBefore);
    h.line.CallerTypes("\r");
  };
  ShowInstructions(h.door);
  // Five pages of 18 lines and the closing prompt, each a wait.
  EXPECT_EQ(writesAtWaits, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(Count(h.Sent(), "Line "), 90);
  // The time of day and the monotonic time, once for a screen and once after
  // its wait at most.
  EXPECT_LE(h.clock.reads - reads, 4 * 6);

  std::vector<size_t> sizes;
  h.line.onWrite = [&] { sizes.push_back(h.line.sent.size()); };
  h.door.session.output.nonStop = true;
  reads = h.clock.reads;
  const std::string line(70, 'x');
  for (int i = 0; i < 100; ++i) {
    h.door.session.output.OutText = line;
    h.door.Emit();
  }
  h.door.SendGathered();
  sizes.push_back(h.line.sent.size());
  ASSERT_EQ(sizes.size(), 3u);  // 7,200 bytes: one write at the bound, one at the end
  EXPECT_EQ(h.clock.reads - reads, 2);
  EXPECT_GE(sizes[1] - sizes[0], Door::kMostGathered);
  EXPECT_LT(sizes[1] - sizes[0], Door::kMostGathered + line.size() + 2);
  EXPECT_EQ(sizes[2] - sizes[0], 100 * (line.size() + 2));
}

// An overlong line of the instructions is shown as its first bytes, one
// line, and the next line follows it.
TEST(Paging, AnOverlongInstructionsLineIsOneLine) {
  DoorHarness h;
  h.SetUpRemoteCaller();
  h.dir.WriteFile("SGPT.TXT", std::string(kMaxLineBytes + 900, 'w') + "\r\nnext\r\n");
  h.door.StartUp("SGPT.CFG");
  h.Sent().clear();
  h.line.CallerTypes("\r");
  ShowInstructions(h.door);
  const CallerStream c;
  EXPECT_EQ(h.Sent(), c.Clear() + c.BrightWhite() + std::string(kMaxLineBytes, 'w') +
                          kCrLf + c.BrightWhite() + "next" + kCrLf +
                          CallerStream::PlaceFixed(22, 1) + c.PressEnter() + kCrLf);
}

}  // namespace
}  // namespace sgpt
