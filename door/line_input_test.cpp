#include <gtest/gtest.h>

#include <functional>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

// A remote caller at a prompt, started up and ready; the stream starts empty.
class LineInputTest : public ::testing::Test {
 protected:
  // StartUp reads the files that SetUpRemoteCaller writes, so it has to come second, and clearing
  // comes last because starting up sends bytes of its own.
  void SetUp() override {
    h.SetUpRemoteCaller();
    h.door.StartUp("SGPT.CFG");
    h.Sent().clear();
  }
  DoorHarness h;
  CallerStream c;
};

// The keys add a and b, take back b, add c, take it back and add d, leaving "ad". The literal is
// split before d because a hex escape would take that letter as another digit.
TEST_F(LineInputTest, EchoesAndErasesOnBothScreens) {
  // Backspace, DEL (today's Backspace key) and code 7 on an empty line do
  // nothing; DEL erases as Backspace does.
  h.line.CallerTypes(
      std::string("\x7F\b\aab\bc\x7F"
                  "d\r"));
  h.Ask("Name? ");
  EXPECT_EQ(h.door.session.input.InputLine, "ad");
  EXPECT_EQ(h.Sent(),
            c.BrightWhite() + "Name? " + c.LightGreen() + "ab\b \bc\b \bd" + kCrLf);
  EXPECT_EQ(h.Row(1), "Name? ad");
  EXPECT_EQ(h.screen.row(), 2);
  EXPECT_EQ(h.door.session.input.lastKey, "\r");
}

TEST_F(LineInputTest, TheCallersCursorAndFunctionKeysLeaveNothingInTheAnswer) {
  struct Case {
    const char* name;
    std::string typed;
    std::string answer;
  };
  // A byte that cannot belong to a sequence is held and read again as a key. In "a ESC ESC [ A b"
  // the second ESC is held, the first is dropped as a control character, and the second then
  // starts a sequence of its own. Enter after "ESC [ 1" is held likewise and ends the answer.
  const Case cases[] = {
      {"arrows", "Ni\x1B[D\x1B[Cght\x1B[A\x1B[B\r", "Night"},
      {"SS3 keys", "a\x1BOP\x1BOwb\r", "ab"},
      {"parameters", "a\x1B[11~\x1B[1;5C\x1B[?25h\x1B[15;2~b\r", "ab"},
      {"the Linux console's F1", "a\x1B[[Ab\r", "ab"},
      {"a lone ESC, as before",
       "a\x1B"
       "b\r",
       "ab"},
      {"ESC before a sequence", "a\x1B\x1B[Ab\r", "ab"},
      {"a sequence cut short by Enter", "a\x1B[1\r", "a"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The cases share one session, so the bytes of the case before must go first.
    h.Sent().clear();
    h.line.CallerTypes(test.typed);
    h.Ask("");
    EXPECT_EQ(h.door.session.input.InputLine, test.answer);
    EXPECT_EQ(h.Sent(), c.BrightWhite() + c.LightGreen() + test.answer + kCrLf);
  }
}

TEST_F(LineInputTest, ASequenceWhoseRestComesAMomentLaterIsStillOneKey) {
  h.line.CallerTypes("a\x1B");
  // The harness's own hook is kept and called first, so that the replacement adds to what a wait
  // does and does not take its place.
  const std::function<void()> advance = h.wait.onWait;
  h.wait.onWait = [&] {
    advance();
    // The first wait is the one made after the ESC, when no further byte is there. The rest
    // arrives during it, so the ESC is not taken for a key of its own.
    if (h.wait.waits == 1) h.line.CallerTypes("[Bb\r");
  };
  h.Ask("");
  EXPECT_EQ(h.door.session.input.InputLine, "ab");
}

TEST_F(LineInputTest, SemicolonsQueueAnswersForTheNextPrompts) {
  h.line.CallerTypes("one;two;;three\rlater\r");
  h.Ask("1? ");
  EXPECT_EQ(h.door.session.input.InputLine, "one");
  // What follows the first semicolon is queued with each later one turned into Enter and an Enter
  // added at the end. The two Enters in a row give the third prompt its empty answer.
  EXPECT_EQ(h.door.session.input.typeAhead, "two\r\rthree\r");
  h.Ask("2? ");
  EXPECT_EQ(h.door.session.input.InputLine, "two");
  h.Ask("3? ");
  EXPECT_EQ(h.door.session.input.InputLine, "");
  h.Ask("4? ");
  EXPECT_EQ(h.door.session.input.InputLine, "three");
  h.Ask("5? ");
  EXPECT_EQ(h.door.session.input.InputLine, "later");
  const std::string bw = c.BrightWhite(), lg = c.LightGreen();
  // The first prompt echoes the whole line as typed, semicolons included, and queued answers are
  // echoed again at their own prompts. "later" is read from the line only once the queue is empty.
  EXPECT_EQ(h.Sent(), bw + "1? " + lg + "one;two;;three" + kCrLf + bw + "2? " + lg +
                          "two" + kCrLf + bw + "3? " + lg + kCrLf + bw + "4? " + lg +
                          "three" + kCrLf + bw + "5? " + lg + "later" + kCrLf);
}

TEST_F(LineInputTest, KeepsAtMost255CharactersAndIgnoresTheLfOfCrLf) {
  h.line.CallerTypes(std::string(256, 'x') + "\b\r\n" + "next\r");
  h.Ask("");
  // Of the 256 characters the last is neither kept nor echoed, and the backspace then takes the
  // 255th.
  EXPECT_EQ(h.door.session.input.InputLine, std::string(254, 'x'));
  EXPECT_EQ(h.Sent(),
            c.BrightWhite() + c.LightGreen() + std::string(255, 'x') + "\b \b" + kCrLf);
  h.Ask("");
  // The LF was still waiting when this prompt began and is dropped as a control character below
  // blank.
  EXPECT_EQ(h.door.session.input.InputLine, "next");
}

TEST_F(LineInputTest, ConsoleKeysComeBeforeTheCallersAndExtendedKeysAreIgnored) {
  h.keyboard.Push(PcKey{0, 0x3B, 0});  // F1: no action
  h.keyboard.Push(PcKey{0, 0, 0});     // a key the console did not know
  h.keyboard.PushText("k\n");          // Ctrl-J is no Enter
  h.line.CallerTypes("m\r");
  h.Ask("");
  // The console is asked before the line on each pass, so k comes ahead of m. The caller's Enter
  // ends the answer.
  EXPECT_EQ(h.door.session.input.InputLine, "km");
}

TEST_F(LineInputTest, InactivityAfterThePromptEndsTheVisitWithALine) {
  EXPECT_EQ(h.AskUntilExit("Name? "), ExitStatus::kInactivity);
  // Nothing was typed, so the message still gets its line end, unlike in the next test.
  EXPECT_EQ(h.Sent(), c.BrightWhite() + "Name? " + c.LightGreen() +
                          "No input in 5 minutes!  Returning to BBS." + kCrLf);
  EXPECT_EQ(h.Row(1), "Name? No input in 5 minutes!  Returning to BBS.");
  EXPECT_EQ(h.screen.row(), 2);
  EXPECT_EQ(h.ports.writes, "3FC=01;");
  EXPECT_FALSE(h.line.IsOpen());
}

TEST_F(LineInputTest, InactivityAfterTypingWritesTheMessageOnTheSameLine) {
  h.line.CallerTypes("ab");
  const int64_t start = h.clock.TimeOfDaySeconds();
  EXPECT_EQ(h.AskUntilExit("Name? "), ExitStatus::kInactivity);
  // Each echoed key sets noLineEnd again, so the message goes out without a line end.
  EXPECT_EQ(h.Sent(), c.BrightWhite() + "Name? " + c.LightGreen() + "ab" +
                          "No input in 5 minutes!  Returning to BBS.");
  EXPECT_EQ(h.Row(1), "Name? abNo input in 5 minutes!  Returning to BBS.");
  // The limit is five minutes from the start of the prompt, not more.
  EXPECT_EQ(h.clock.TimeOfDaySeconds() - start, 301);
}

// The inactivity limit is a duration: the time of day set an hour back (a
// daylight-saving fall-back) or forward during the prompt changes it by
// nothing; it still ends 301 seconds after the prompt.
TEST(LineInput, InactivityCountsOnTheMonotonicClockAcrossAChangeOfTheTimeOfDay) {
  for (const int64_t change : {-3600, 3600}) {
    SCOPED_TRACE(change);
    DoorHarness h;
    h.SetUpRemoteCaller();
    h.door.StartUp("SGPT.CFG");
    const auto start = h.clock.Monotonic();
    h.wait.onWait = [&] {
      h.clock.Advance(1);
      if (h.wait.waits == 10) h.clock.Set(h.clock.TimeOfDaySeconds() + change);
    };
    // Ten hours of the caller's time: the change forward is no time limit.
    h.door.session.time.endSeconds = h.clock.TimeOfDaySeconds() + 36000;
    EXPECT_EQ(h.AskUntilExit("Name? "), ExitStatus::kInactivity);
    EXPECT_EQ(h.clock.Monotonic() - start, std::chrono::seconds(301));
  }
}

}  // namespace
}  // namespace sgpt
