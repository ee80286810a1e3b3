#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "testing/door_harness.h"

namespace sgpt {
namespace {

constexpr PcKey kF2{0, 0x3C, 0};
constexpr PcKey kF7{0, 0x41, 0};
constexpr PcKey kF8{0, 0x42, 0};
constexpr PcKey kF10{0, 0x44, 0};
constexpr PcKey kAltD{0, 0x20, 0x08};
constexpr PcKey kUp{0, 0x48, 0x80};
constexpr PcKey kDown{0, 0x50, 0x80};
constexpr PcKey kEsc{27, 0, 0};

const std::string kChatOpening = "\r\n\r\n\x1B[1;32;40mSysop CHAT active...\r\n\r\n";
const std::string kChatClosing =
    "\r\n\x1B[1;32;40mSysop CHAT Deactivated.  Press <ENTER> to continue...\r\n\r\n";

// A door started for a caller and driven at its prompts; `When` runs a step
// once the door, waiting, has let the clock reach that many seconds after the
// start (each wait is one second).
class SysopKeysTest : public ::testing::Test {
 protected:
  void StartRemote(std::string_view minutes = "30") {
    h->SetUpRemoteCaller("GR", "24", minutes);
    Start("SGPT.CFG");
  }
  void StartConsole() {
    h->SetUpConsoleCaller("BULL\\B.SCR", "BULL\\B.BBS");
    Start("SGPT.CFG");
  }
  void Start(std::string_view arguments) {
    h->door.StartUp(arguments);
    start = h->door.session.time.startSeconds;
    h->Sent().clear();
    std::function<void()> advance = h->wait.onWait;
    h->wait.onWait = [this, advance] {
      advance();
      const int64_t now = h->clock.TimeOfDaySeconds() - start;
      while (!steps.empty() && steps.begin()->first <= now) {
        std::function<void()> step = steps.begin()->second;
        steps.erase(steps.begin());
        step();
      }
    };
  }
  void When(int64_t seconds, std::function<void()> step) {
    steps.emplace(seconds, std::move(step));
  }
  void Say(std::string_view text) {
    h->door.session.output.OutText = std::string(text);
    h->door.Emit();
  }
  std::string Figure() const { return h->Row(24).substr(75); }

  // A fresh door for the next case of a table.
  void Reset() {
    h = std::make_unique<DoorHarness>();
    steps.clear();
  }

  std::unique_ptr<DoorHarness> h = std::make_unique<DoorHarness>();
  CallerStream c;
  int64_t start = 0;
  std::multimap<int64_t, std::function<void()>> steps;
};

TEST(SysopKeyTableTest, KeysFireOnlyWithTheirShiftState) {
  struct Case {
    PcKey key;
    std::optional<SysopAction> action;
  };
  const Case cases[] = {
      {kAltD, SysopAction::kDropToDos},
      {{0, 0x20, 0x28}, SysopAction::kDropToDos},  // with NumLock
      {{0, 0x20, 0x0A}, std::nullopt},             // with Shift too
      {{'d', 0, 0}, std::nullopt},
      {kUp, SysopAction::kAddFiveMinutes},
      {{0, 0x48, 0xA0}, SysopAction::kAddFiveMinutes},
      {{0, 0x48, 0x00}, SysopAction::kAddFiveMinutes},  // keypad, NumLock off
      {{0, 0x48, 0x20}, std::nullopt},                  // keypad 8, NumLock on
      {{0, 0x50, 0x00}, SysopAction::kTakeFiveMinutes},
      {{0, 0x50, 0x84}, std::nullopt},  // Ctrl+Down has its own code
      {kF2, SysopAction::kShowCallerRecord},
      {kF7, SysopAction::kChatWithCaller},
      {kF10, SysopAction::kReturnCallerToBbs},
      {kF8, SysopAction::kTypeEscape},
      {{0, 0x55, 0x02}, std::nullopt},  // Shift+F2
      {{0, 0x3B, 0}, std::nullopt},     // F1
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SysopActionOf(c.key), c.action)
        << int(c.key.scan) << " with shift " << int(c.key.shift);
  }
  // No row of the table is hidden behind an earlier one.
  for (const SysopKey& row : SysopKeyTable()) {
    const PcKey key{0, row.scan, row.shift.value_or(0)};
    EXPECT_EQ(SysopActionOf(key), row.action) << int(row.scan);
  }
}

// The caller's side of chat typing: each character in light red, an erase as
// BS blank BS.
std::string CallerTyping(std::string_view typed) {
  std::string bytes;
  for (char ch : typed) {
    bytes += ch == '\b' ? std::string("\b \b") : "\x1B[1;31;40m" + std::string(1, ch);
  }
  return bytes;
}

std::string Erase(size_t characters) {
  std::string bytes;
  for (size_t i = 0; i < characters; ++i) bytes += "\b \b";
  return bytes;
}

TEST_F(SysopKeysTest, ChatWrapsAtColumn72CarryingShortWords) {
  struct Case {
    const char* name;
    std::string typed;
    std::string sent;               // between the chat's opening and its closing
    std::vector<std::string> rows;  // the chat's rows on the local screen
  };
  const std::string x60(60, 'x');
  const Case cases[] = {
      {"a word of 11 is carried",
       x60 + " abcdefghijkl",
       CallerTyping(x60 + " abcdefghijk") + Erase(11) + "\r\nabcdefghijk" +
           CallerTyping("l"),
       {x60, "abcdefghijkl"}},
      {"a word of 12 is broken",
       std::string(59, 'x') + " abcdefghijklm",
       CallerTyping(std::string(59, 'x') + " abcdefghijkl") + "\r\n" + CallerTyping("m"),
       {std::string(59, 'x') + " abcdefghijkl", "m"}},
      {"an erased letter is not carried",
       std::string(66, 'x') + " abcd\bef",
       CallerTyping(std::string(66, 'x') + " abcd\bef") + Erase(5) + "\r\nabcef",
       {std::string(66, 'x'), "abcef"}},
      {"a blank at column 72 carries nothing",
       std::string(71, 'x') + " g",
       CallerTyping(std::string(71, 'x') + " ") + "\r\n" + CallerTyping("g"),
       {std::string(71, 'x'), "g"}},
      {"the caller's ESC is echoed",
       "a\x1B"
       "b",
       CallerTyping("a\x1B"
                    "b"),
       {"a\x1B"
        "b"}},
      {"the caller's DEL erases",
       "abc\x7F"
       "d",
       CallerTyping("abc\bd"),
       {"abd"}},
      {"the caller's cursor and function keys are passed over",
       "a\x1B[D\x1BOQ\x1B[15~b",
       CallerTyping("ab"),
       {"ab"}},
      {"the caller's Enter starts a line",
       "hi\rho",
       CallerTyping("hi\r") + "\n" + CallerTyping("ho"),
       {"hi", "ho"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Reset();
    StartRemote();
    When(1, [&] {
      h->line.sent.clear();
      h->keyboard.Push(kF7);
      h->line.CallerTypes(test.typed);
      h->keyboard.Push(kF8);
    });
    EXPECT_EQ(h->AskUntilExit(""), ExitStatus::kInactivity);
    const std::string timeOut = "No input in 5 minutes!  Returning to BBS.\r\n";
    EXPECT_EQ(h->Sent(), kChatOpening + test.sent + kChatClosing + "\r\n" + timeOut);
    // The local screen: the chat's rows in order, then the closing lines.
    std::vector<std::string> expected = {"Sysop CHAT active...",
                                         "Sysop, press F8 to exit."};
    expected.insert(expected.end(), test.rows.begin(), test.rows.end());
    expected.push_back("Sysop CHAT Deactivated.  Press <ENTER> to continue...");
    expected.push_back("No input in 5 minutes!  Returning to BBS.");
    EXPECT_EQ(h->TextAreaLines(), expected);
  }
}

TEST_F(SysopKeysTest, TheSysopsChatTypingIsLightBlueWithExtendedKeysAsTheyCome) {
  StartRemote();
  When(1, [&] {
    h->line.sent.clear();
    h->keyboard.Push(kF7);
    h->keyboard.PushText("ok");
    h->keyboard.Push(PcKey{0, 0x3B, 0});  // F1: no action of its own
    h->keyboard.PushText("\b\r!");
    h->keyboard.Push(kEsc);
  });
  EXPECT_EQ(h->AskUntilExit(""), ExitStatus::kInactivity);
  const std::string blue = c.LightBlue();
  EXPECT_EQ(h->Sent(), kChatOpening + blue + "o" + blue + "k" + blue +
                           std::string("\0;", 2) + "\b \b" + blue + "\r\n" + blue + "!" +
                           kChatClosing + "\r\n" +
                           "No input in 5 minutes!  Returning to BBS.\r\n");
}

TEST_F(SysopKeysTest, KeysActWhileOutputWaitsForClearToSend) {
  StartRemote();
  const int64_t end = h->door.session.time.endSeconds;
  h->ports.registers[0x3FE] = uart::kCarrierDetect;  // CTS off
  When(2, [&] { h->keyboard.Push(kUp); });
  When(4, [&] { h->ports.registers[0x3FE] = uart::kCts | uart::kCarrierDetect; });
  Say("x");
  EXPECT_EQ(h->Sent(), "x\r\n");
  EXPECT_EQ(h->door.session.time.endSeconds, end + 300);
}

// CTS is off when the gathered text is to go; an action in the CTS wait
// adds its own lines, and the text goes out unchanged ahead of them, all in
// one write once CTS is on.
TEST_F(SysopKeysTest, TextHeldAcrossAnActionInTheCtsWaitGoesOutUnchanged) {
  StartRemote();
  h->ports.registers[0x3FE] = uart::kCarrierDetect;  // CTS off
  When(2, [&] { h->keyboard.Push(kAltD); });
  When(4, [&] { h->ports.registers[0x3FE] = uart::kCts | uart::kCarrierDetect; });
  h->door.WriteInColour(colour::kBrightWhite, "held");
  h->door.SendGathered();
  EXPECT_EQ(h->shell.runs, 1);
  EXPECT_EQ(h->line.writes, 1);
  const std::string sent = h->line.sent;
  const std::string head = c.BrightWhite() + "held\r\n\r\n";
  EXPECT_EQ(sent.substr(0, head.size()), head);
  const std::string tail = "You may now resume...\r\n \r\n";
  ASSERT_GE(sent.size(), tail.size());
  EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail);
}

TEST_F(SysopKeysTest, ChatGivesTheTimeBackAndTheWaitingPromptTimesOutAfter240Seconds) {
  StartRemote("20");
  const int64_t end = h->door.session.time.endSeconds;
  ASSERT_EQ(end, start + 1140);
  h->line.CallerTypes("ab");
  When(10, [&] { h->keyboard.Push(kF7); });
  // An arrow key inside the chat changes nothing once it is over.
  When(100, [&] { h->keyboard.Push(kUp); });
  When(10 + 420, [&] { h->keyboard.Push(kEsc); });
  EXPECT_EQ(h->AskUntilExit("Name? "), ExitStatus::kInactivity);
  // F7 was taken at second 10 and ESC at 430: seven minutes of chat.
  EXPECT_EQ(h->door.session.time.endSeconds, end + 420);
  EXPECT_EQ(h->clock.TimeOfDaySeconds(), start + 430 + 241);
  EXPECT_EQ(h->door.session.input.InputLine, "");
  // The echo of "b" was pending when F7 came: the chat shows it again last.
  EXPECT_EQ(h->Sent(), c.BrightWhite() + "Name? " + c.LightGreen() + "ab" + kChatOpening +
                           kChatClosing + "b\r\n" +
                           "No input in 5 minutes!  Returning to BBS.\r\n");
}

TEST_F(SysopKeysTest, F10SendsTheCallerBackFromAPromptAndFromAChat) {
  const std::string f10 = "\r\n\r\n" + c.LightRed() +
                          "Sysop has requested that you return to " + c.Yellow() +
                          "Night Owl\r\n\r\n\r\n" + c.BrightWhite() +
                          "\xAE Closing Door and Returning you to your BBS -- Please "
                          "Wait \xAF\r\n";
  struct Case {
    const char* name;
    bool inChat;
    std::string sent;
  };
  const Case cases[] = {
      {"at a prompt", false, f10},
      {"in a chat", true, kChatOpening + f10},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Reset();
    StartRemote();
    When(3, [&] {
      h->line.sent.clear();
      h->keyboard.Push(test.inChat ? kF7 : kF10);
    });
    if (test.inChat) When(5, [&] { h->keyboard.Push(kF10); });
    EXPECT_EQ(h->AskUntilExit("Name? "), ExitStatus::kSentBackBySysop);
    EXPECT_EQ(h->Sent(), test.sent);
    EXPECT_FALSE(h->line.IsOpen());
    EXPECT_EQ(h->ports.writes, "3FC=01;");  // DTR raised after the close
  }
}

TEST_F(SysopKeysTest, F2ShowsTheRecordWithThePasswordMaskedUntilAnyKey) {
  StartRemote();
  std::vector<std::string> record;
  When(2, [&] {
    h->line.sent.clear();
    h->keyboard.Push(kF2);
  });
  When(4, [&] {
    for (int row = 1; row <= 14; ++row) record.push_back(h->Row(row));
    // A SysOp key ends the wait too, and does nothing else.
    h->keyboard.Push(kF10);
  });
  When(6, [&] { h->line.CallerTypes("x\r"); });
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, "x");
  EXPECT_EQ(record, (std::vector<std::string>{
                        "",
                        "Displaying user status for Jane Caller",
                        "",
                        "   Security Level      : 50",
                        "   Location            : Eastvale, ST",
                        "   Users Password      : ******",
                        "   Date of Birth       : 01-02-70",
                        "   Phone Number        : 555-0100",
                        "   Total Uploads       : 3",
                        "   Total Downloads     : 7",
                        "   Total Times On      : 12",
                        "   Last called on      : 12-01-92",
                        "",
                        "[Press any Key]",
                    }));
  EXPECT_EQ(h->Sent(),
            "\n\nPlease wait while Sam views your user record.\r\n"
            "\aSysop is finished.  The Signpost will now resume.\r\n"
            "x\r\n");
  EXPECT_EQ(h->Row(1), "Signpost has sucessfully resumed.");
  EXPECT_EQ(h->Row(2), "x");
  EXPECT_EQ(h->screen.At(1, 1).foreground, 12);
}

// Bytes the caller types while the record is shown wait unread; a wait that
// watched the line would find it ready at once, again and again.
TEST_F(SysopKeysTest, TheRecordsKeyWaitSleepsWhileTheCallerTypes) {
  constexpr int kLine = 7;
  StartRemote();
  h->line.waitDescriptor = kLine;
  const std::function<void()> afterSleep = h->wait.onWait;
  int spins = 0;
  h->wait.onWait = [&] {
    const std::vector<int>& watched = h->wait.descriptors;
    const bool lineReady = h->line.HasInput() && std::find(watched.begin(), watched.end(),
                                                           kLine) != watched.end();
    h->wait.result = {};
    if (!lineReady) return afterSleep();
    h->wait.result.SetReadable(1);
    // Poll returns at once: no time passes.
    if (++spins > 1000) throw std::runtime_error("the door spins on the caller's bytes");
  };
  When(2, [&] {
    h->keyboard.Push(kF2);
    h->line.CallerTypes("x");
  });
  When(5, [&] { h->keyboard.PushText(" "); });
  When(7, [&] { h->line.CallerTypes("\r"); });
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, "x");
}

TEST_F(SysopKeysTest, F2ColoursLabelsValuesAndName) {
  StartConsole();
  TextScreen::Cell label, value, name;
  When(2, [&] { h->keyboard.Push(kF2); });
  When(4, [&] {
    label = h->screen.At(4, 4);
    value = h->screen.At(4, 26);
    name = h->screen.At(2, 28);
    h->keyboard.PushText("\r");
  });
  When(6, [&] { h->keyboard.PushText("y\r"); });
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, "y");
  EXPECT_EQ(h->Sent(), "");  // a console session sends nothing
  EXPECT_EQ(label.foreground, 11);
  EXPECT_EQ(value.foreground, 14);
  EXPECT_EQ(name.foreground, 12);
}

TEST_F(SysopKeysTest, AltDRunsTheShellBetweenItsLinesAndRedrawsTheStatusBar) {
  for (bool starts : {true, false}) {
    SCOPED_TRACE(starts ? "a shell" : "no shell");
    Reset();
    StartRemote();
    h->shell.starts = starts;
    std::string rowOne;
    std::string rowOneColours;
    std::vector<std::string> textArea;
    bool bannerPainted = false;
    h->shell.whileRunning = [&] {
      rowOne = h->Row(1);
      // Each banner cell's colour: y for 14 on 1, W for 15 on 1.
      for (int column = 23; column <= 55; ++column) {
        const TextScreen::Cell& cell = h->screen.At(1, column);
        rowOneColours += cell.background != 1    ? '?'
                         : cell.foreground == 14 ? 'y'
                         : cell.foreground == 15 ? 'W'
                                                 : '?';
      }
      textArea = h->TextAreaLines();
      bannerPainted = h->view.paintedGeneration() == h->screen.generation();
      EXPECT_EQ(h->line.sent, "\r\n\r\n" + c.Yellow() +
                                  "Sysop has dropped to DOS.  Please wait...\r\n");
    };
    When(2, [&] {
      h->line.sent.clear();
      h->door.session.output.lineCount = 9;
      h->keyboard.Push(kAltD);
    });
    When(4, [&] { h->line.CallerTypes("\r"); });
    h->Ask("");
    EXPECT_EQ(h->shell.runs, 1);
    if (starts) {
      EXPECT_EQ(rowOne, std::string(22, ' ') + " Type EXIT to return to Signpost");
      EXPECT_EQ(rowOneColours, "yyyyyWWWWWWyyyyyyyyyyyyyyyyyyyyyy");
      EXPECT_EQ(textArea, std::vector<std::string>{rowOne});
      EXPECT_TRUE(bannerPainted) << "the shell started before the banner was shown";
    }
    EXPECT_EQ(h->Sent(), "\r\n\r\n" + c.Yellow() +
                             "Sysop has dropped to DOS.  Please wait...\r\n" +
                             c.Yellow() + std::string(79, ' ') + "\r\n\r\n" + c.Yellow() +
                             "Sysop has returned from DOS, You may now resume...\r\n" +
                             " \r\n" + "\r\n");
    // Only the Enter's line end came after the shell's lines.
    EXPECT_EQ(h->door.session.output.lineCount, 1);
    EXPECT_EQ(h->Row(24).substr(1, 11), "Jane Caller");
    std::vector<std::string> lines = {
        "Sysop has returned from DOS, You may now resume..."};
    if (!starts) {
      lines.insert(lines.begin(), "No command shell could be started on this console.");
    }
    EXPECT_EQ(h->TextAreaLines(), lines);
  }
}

TEST_F(SysopKeysTest, ArrowKeysMoveTheFigureAndLeaveTheWarningZone) {
  struct Case {
    const char* name;
    PcKey key;
    int minutesAdded;
    const char* figure;  // 179 seconds left, then five minutes more or less
  };
  const Case cases[] = {
      {"grey Up", kUp, 5, " 7"},
      {"grey Up with NumLock", {0, 0x48, 0xA0}, 5, " 7"},
      {"keypad Up", {0, 0x48, 0x00}, 5, " 7"},
      {"keypad 8 with NumLock", {0, 0x48, 0x20}, 0, " 2"},
      {"grey Down", kDown, -5, "-2"},
      {"grey Down with NumLock", {0, 0x50, 0xA0}, -5, "-2"},
      {"keypad Down", {0, 0x50, 0x00}, -5, "-2"},
      {"Shift with grey Up", {0, 0x48, 0x82}, 0, " 2"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    Reset();
    StartRemote("30");
    h->clock.Set(start + 1561);  // 2 minutes left: inside the warning zone
    Say("a");
    ASSERT_EQ(Figure(), " 2");
    h->Sent().clear();
    h->keyboard.Push(test.key);
    try {
      Say("b");
      // Up leaves the zone: no warning; unchanged, 2 was announced already.
      EXPECT_EQ(h->Sent(), "b\r\n");
      EXPECT_GE(test.minutesAdded, 0);
    } catch (const DoorExit& exit) {
      EXPECT_EQ(exit.status, ExitStatus::kTimeLimit);
      EXPECT_LT(test.minutesAdded, 0);
    }
    EXPECT_EQ(Figure(), test.figure);
    EXPECT_EQ(h->door.session.time.endSeconds, start + 1740 + test.minutesAdded * 60);
  }
}

TEST_F(SysopKeysTest, DownBeyondTheEndShowsANegativeFigureAndEndsAtTheNextOutput) {
  StartRemote("3");  // two minutes in the door
  for (int i = 0; i < 2; ++i) h->keyboard.Push(kDown);
  EXPECT_EQ(ExitStatusOf([&] { Say("a"); }), ExitStatus::kTimeLimit);
  EXPECT_EQ(Figure(), "-8");
}

TEST_F(SysopKeysTest, ConsoleKeysTypedDuringOutputWaitForTheNextPrompt) {
  StartConsole();
  h->keyboard.PushText("ab");
  h->keyboard.Push(kUp);  // acted on at once, in the middle of the typing
  h->keyboard.PushText("c\r");
  Say("busy");
  EXPECT_EQ(h->keyboard.pending(), 0u);
  EXPECT_EQ(h->door.session.time.endSeconds, start + 30 * 60 - 60 + 300);
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, "abc");
}

// Like the PC's keyboard buffer, the queue of console keys typed during
// output holds a bound of them (4,096), and a key past it is lost.
TEST_F(SysopKeysTest, TheConsoleKeyQueueHoldsExactlyItsBound) {
  StartConsole();
  h->keyboard.PushText(std::string(4095, 'x') + "\ry\r");
  Say("busy");
  EXPECT_EQ(h->keyboard.pending(), 0u);
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, std::string(255, 'x'));
  h->keyboard.PushText("z\r");
  h->Ask("");
  EXPECT_EQ(h->door.session.input.InputLine, "z");
}

TEST_F(SysopKeysTest, AnActionInterruptingALineLeavesTheLineWhole) {
  StartRemote();
  h->keyboard.Push(kAltD);
  h->door.PlaceCursor(5, 7);
  Say("hello");
  const std::string sent = h->Sent();
  const std::string after = "Sysop has returned from DOS, You may now resume...\r\n \r\n";
  ASSERT_NE(sent.find(after), std::string::npos);
  EXPECT_EQ(sent.substr(sent.find(after) + after.size()),
            CallerStream::PlaceFixed(5, 7) + "hello\r\n");
}

// An action leaves the local colour as it ends (the minutes' redraw leaves
// yellow, the record screen too); a colour routine's text still shows in
// its own colour.
TEST_F(SysopKeysTest, AColourRoutineInterruptedByAnActionKeepsItsColour) {
  for (PcKey key : {kUp, kF2}) {
    SCOPED_TRACE(key == kUp ? "Up" : "F2");
    Reset();
    StartRemote();
    h->keyboard.Push(key);
    if (key == kF2) h->keyboard.PushText(" ");
    h->door.WriteInColour(colour::kBrightWhite, "Press");
    const int row = h->screen.row();
    EXPECT_EQ(h->Row(row).substr(0, 5), "Press");
    EXPECT_EQ(h->screen.At(row, 1).foreground, 15);
    EXPECT_EQ(h->screen.At(row, 5).foreground, 15);
  }
}

TEST_F(SysopKeysTest, F7DoesNothingInAConsoleSession) {
  StartConsole();
  h->keyboard.Push(kF7);
  h->keyboard.PushText("y\r");
  h->Ask("Go? ");
  EXPECT_EQ(h->door.session.input.InputLine, "y");
  EXPECT_EQ(h->TextAreaLines(), std::vector<std::string>{"Go? y"});
}

TEST_F(SysopKeysTest, OtherKeysActInsideAChatButF7IsNeverReentered) {
  StartRemote();
  When(2, [&] {
    h->line.sent.clear();
    h->keyboard.Push(kF7);
    h->keyboard.Push(kF7);
  });
  When(3, [&] {
    h->keyboard.Push(kF7);
    h->keyboard.Push(kAltD);
    h->keyboard.PushText("s");
  });
  When(5, [&] { h->keyboard.Push(kF8); });
  When(7, [&] { h->line.CallerTypes("\r"); });
  h->Ask("");
  EXPECT_EQ(h->shell.runs, 1);
  const std::string sent = h->Sent();
  EXPECT_EQ(sent.find("Sysop CHAT active"), sent.rfind("Sysop CHAT active"));
  EXPECT_NE(sent.find("Sysop has returned from DOS, You may now resume...\r\n \r\n" +
                      c.LightBlue() + "s"),
            std::string::npos);
  EXPECT_NE(sent.find(kChatClosing), std::string::npos);
}

TEST_F(SysopKeysTest, AConsoleThatHangsUpEndsTheChatAndTheRecordsWait) {
  for (PcKey key : {kF7, kF2}) {
    SCOPED_TRACE(key == kF7 ? "chat" : "record");
    Reset();
    StartRemote();
    When(2, [&] { h->keyboard.Push(key); });
    When(5, [&] { h->keyboard.NoteHangUp(); });
    When(8, [&] { h->line.CallerTypes("z\r"); });
    h->Ask("");
    // The caller is served on, past the screen the SysOp can no longer end.
    EXPECT_EQ(h->door.session.input.InputLine, "z");
  }
}

// The host wanting the node back (SIGHUP, SIGTERM) is not kept waiting for
// a SysOp who has left the record on the screen.
TEST_F(SysopKeysTest, TheHostsHangUpEndsTheRecordsWait) {
  StartRemote();
  When(2, [&] { h->keyboard.Push(kF2); });
  When(4, [&] { h->hangUp.raised = true; });
  EXPECT_EQ(h->AskUntilExit(""), ExitStatus::kCarrierLost);
  EXPECT_EQ(h->clock.TimeOfDaySeconds() - start, 4);  // at the next pass
}

// The shell holds the door until the SysOp leaves it; a hang-up meanwhile
// ends the visit as soon as it returns, before a word more to the caller.
TEST_F(SysopKeysTest, TheHostsHangUpDuringTheShellEndsTheVisitWhenItReturns) {
  StartRemote();
  h->shell.whileRunning = [&] { h->hangUp.raised = true; };
  When(2, [&] {
    h->line.sent.clear();
    h->keyboard.Push(kAltD);
  });
  EXPECT_EQ(h->AskUntilExit(""), ExitStatus::kCarrierLost);
  EXPECT_EQ(h->shell.runs, 1);
  const std::string dropped =
      "\r\n\r\n" + c.Yellow() + "Sysop has dropped to DOS.  Please wait...\r\n";
  EXPECT_EQ(h->line.sent.substr(0, dropped.size()), dropped);
  EXPECT_EQ(h->line.sent.find("Sysop has returned"), std::string::npos) << h->line.sent;
}

TEST_F(SysopKeysTest, TheCallersBytesAreNeverSysopKeys) {
  StartRemote();
  // What a terminal sends for F10, Alt-D, Up and F7.
  h->line.CallerTypes(
      "\x1B[21~\x1B"
      "d\x1B[A\x1BOA\x1B[18~\r");
  h->Ask("");
  // The sequences are passed over; ESC d is no sequence, so its d is typed.
  EXPECT_EQ(h->door.session.input.InputLine, "d");
  EXPECT_EQ(h->door.session.time.endSeconds, start + 1740);
  EXPECT_EQ(h->shell.runs, 0);
}

}  // namespace
}  // namespace sgpt
