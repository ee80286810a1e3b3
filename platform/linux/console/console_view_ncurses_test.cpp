#include "platform/linux/console/console_view_ncurses.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/linux/clock_posix.h"
#include "platform/linux/console/keyboard_ncurses.h"
#include "platform/linux/wait_posix.h"
#include "platform/pc/wait.h"
#include "testing/pseudo_terminal.h"

namespace sgpt {
namespace {

using std::chrono_literals::operator""s;

// A pseudo-terminal standing in for the SysOp's terminal. A thread collects
// everything written to it, so that curses never blocks on a full buffer.
class PseudoTerminal {
 public:
  PseudoTerminal(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(ioctl(pty_.slave, TIOCSWINSZ, &size), 0);
    out_ = fdopen(dup(pty_.slave), "w");
    in_ = fdopen(dup(pty_.slave), "r");
    reader_ = std::thread([this] { Collect(); });
  }
  ~PseudoTerminal() {
    std::fclose(out_);
    std::fclose(in_);
    pty_.CloseSlave();
    reader_.join();  // the read fails once no slave descriptor is left
  }
  std::FILE* out() const { return out_; }
  std::FILE* in() const { return in_; }

  // Bytes as the terminal sends them when keys are pressed.
  void Type(std::string_view keys) {
    EXPECT_EQ(write(pty_.master, keys.data(), keys.size()),
              static_cast<ssize_t>(keys.size()));
  }
  // The terminal changes size; curses learns of it from the signal.
  void Resize(int rows, int columns) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    EXPECT_EQ(ioctl(pty_.slave, TIOCSWINSZ, &size), 0);
    std::raise(SIGWINCH);
  }

  // Whether the terminal is in its ordinary line-by-line mode with echo, as
  // a shell expects it.
  bool Cooked() const {
    termios modes{};
    EXPECT_EQ(tcgetattr(pty_.slave, &modes), 0);
    return (modes.c_lflag & ICANON) != 0 && (modes.c_lflag & ECHO) != 0;
  }

  // Everything written since the last call. A marker written behind the
  // painter's bytes tells when they have all arrived.
  std::string TakeOutput() {
    constexpr std::string_view kMarker = "\x01<end of output>\x01";
    EXPECT_EQ(write(pty_.slave, kMarker.data(), kMarker.size()),
              static_cast<ssize_t>(kMarker.size()));
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(arrived_.wait_for(
        lock, 10s, [&] { return output_.find(kMarker) != std::string::npos; }));
    size_t end = output_.find(kMarker);
    if (end == std::string::npos) return output_;
    std::string taken = output_.substr(0, end);
    output_.erase(0, end + kMarker.size());
    return taken;
  }

 private:
  void Collect() {
    char bytes[4096];
    for (;;) {
      ssize_t count = read(pty_.master, bytes, sizeof bytes);
      if (count <= 0) return;
      std::lock_guard lock(mutex_);
      output_.append(bytes, static_cast<size_t>(count));
      arrived_.notify_all();
    }
  }

  PseudoTerminalPair pty_;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string output_;
};

// A curses console on a pseudo-terminal in a UTF-8 locale. The locale and
// the environment are put back afterwards.
class ConsoleViewTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* locale = std::setlocale(LC_ALL, nullptr);
    savedLocale_ = locale != nullptr ? locale : "C";
    setenv("LC_ALL", "C.UTF-8", 1);
    unsetenv("LINES");
    unsetenv("COLUMNS");
    if (std::setlocale(LC_ALL, "") == nullptr ||
        std::string_view(nl_langinfo(CODESET)) != "UTF-8") {
      GTEST_SKIP() << "no UTF-8 locale on this machine";
    }
  }
  // False (and the test has failed) when curses does not start.
  bool Open(const char* type, int rows = 25, int columns = 80) {
    keyboard_.reset();
    terminal_ = std::make_unique<PseudoTerminal>(rows, columns);
    curses_ = CursesTerminal::Open(terminal_->out(), terminal_->in(), clock_, type);
    if (curses_ == nullptr) {
      ADD_FAILURE() << "curses does not start on terminal type " << type;
      return false;
    }
    view_ = std::make_unique<ConsoleView>(curses_);
    keyboard_ = std::make_unique<NcursesKeyboard>(curses_);
    terminal_->TakeOutput();
    return true;
  }
  void TearDown() override {
    keyboard_.reset();
    view_.reset();
    curses_.reset();
    terminal_.reset();
    unsetenv("LC_ALL");
    std::setlocale(LC_ALL, savedLocale_.c_str());
  }
  std::string PaintAndTake() {
    view_->Paint(screen_);
    return terminal_->TakeOutput();
  }

  std::string savedLocale_;
  SystemClock clock_;
  std::unique_ptr<PseudoTerminal> terminal_;
  std::shared_ptr<CursesTerminal> curses_;
  std::unique_ptr<ConsoleView> view_;
  std::unique_ptr<NcursesKeyboard> keyboard_;
  TextScreen screen_;
};

// What the painter sends for a whole 80 x 25 frame on xterm from a state
// it knows nothing of: row 1's text, the rest of each row cleared by el.
std::string XtermFrame(std::string_view firstRow, std::string_view cursorMove) {
  std::string frame = "\x1b[1;1H\x1b(B\x1b[0m\x1b[37m\x1b[40m";
  frame += firstRow;
  frame += "\x1b[K";
  for (int row = 2; row <= 25; ++row) frame += "\r\n\x1b[K";
  frame += cursorMove;
  frame += "\x1b[?12l\x1b[?25h\x1b(B\x1b[m";
  return frame;
}

bool Contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

TEST_F(ConsoleViewTest, ControlBytesOfTheModelAreDrawnAsGlyphs) {
  if (!Open("xterm-256color")) return;
  // A title-setting sequence, a screen clear and an 8-bit CSI, as a caller
  // or a file could put them into the model.
  screen_.Write("\x1b]0;owned\x1b[2J\x9b[31m\x01");
  std::string output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "\u2190]0;owned\u2190[2J\u00a2[31m\u263a")) << output;
  EXPECT_FALSE(Contains(output, "\x1b]0;owned"));
  EXPECT_FALSE(Contains(output, "[2J\x9b[31m"));
  EXPECT_FALSE(Contains(output, "\x1b]")) << "no operating system command at all";
}

TEST_F(ConsoleViewTest, BoxAndBlockCharactersAreUnicode) {
  if (!Open("xterm-256color")) return;
  screen_.Write("\xC9\xCD\xBB\xDB\xDC\xDF\xAE\xAF\x82");
  EXPECT_TRUE(Contains(PaintAndTake(), "╔═╗█▄▀«»é"));
}

TEST_F(ConsoleViewTest, RepaintsOnlyWhatChanged) {
  if (!Open("xterm-256color")) return;
  screen_.Write("Hello world");
  EXPECT_TRUE(Contains(PaintAndTake(), "Hello world"));

  EXPECT_EQ(PaintAndTake(), "");

  screen_.MoveTo(1, 7);
  screen_.Write("W");
  std::string output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "W"));
  EXPECT_FALSE(Contains(output, "Hello"));
  EXPECT_FALSE(Contains(output, "orld"));
}

TEST_F(ConsoleViewTest, PaintAfterSuspendDrawsEverythingAgain) {
  if (!Open("xterm-256color")) return;
  screen_.Write("Before the shell");
  screen_.SetCursorVisible(false);
  PaintAndTake();
  view_->Suspend();
  // Colours and attributes off and the cursor shown before curses leaves.
  std::string suspended = terminal_->TakeOutput();
  EXPECT_TRUE(suspended.starts_with("\x1b[39;49m\x1b(B\x1b[m\x1b[?12l\x1b[?25h"))
      << suspended;

  // Curses resumes and clears the terminal; then everything is drawn.
  screen_.SetCursorVisible(true);
  std::string resumed = PaintAndTake();
  size_t clear = resumed.find("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos) << resumed;
  EXPECT_EQ(resumed.substr(clear + 7), XtermFrame("Before the shell", "\x1b[1;17H"));
}

TEST_F(ConsoleViewTest, HandOverKeepsTheFrameShownAndGivesTheModesBack) {
  if (!Open("xterm-256color")) return;
  constexpr std::string_view kLeaveScreen = "\x1b[?1049l";
  screen_.Write(" Type EXIT to return");
  screen_.NewLine();
  PaintAndTake();
  EXPECT_FALSE(terminal_->Cooked());
  curses_->HandOver();
  // Attributes off, the cursor (shown) left below the frame, which stays.
  const std::string handedOver = terminal_->TakeOutput();
  EXPECT_TRUE(handedOver.starts_with("\x1b[39;49m\x1b(B\x1b[m")) << handedOver;
  EXPECT_FALSE(Contains(handedOver, kLeaveScreen)) << handedOver;
  EXPECT_FALSE(Contains(handedOver, "\x1b[2J")) << handedOver;
  EXPECT_TRUE(terminal_->Cooked());

  // Taken back: the door's modes, a clear, the whole frame.
  const std::string resumed = PaintAndTake();
  EXPECT_FALSE(terminal_->Cooked());
  size_t clear = resumed.find("\x1b[H\x1b[2J");
  ASSERT_NE(clear, std::string::npos) << resumed;
  EXPECT_EQ(resumed.substr(clear + 7), XtermFrame(" Type EXIT to return", "\x1b[2;1H"));

  // Leaving after a hand-over still leaves the door's screen.
  curses_->HandOver();
  terminal_->TakeOutput();
  view_->Suspend();
  EXPECT_TRUE(Contains(terminal_->TakeOutput(), kLeaveScreen));
}

TEST_F(ConsoleViewTest, FirstPaintDrawsTheFrameThenOnlyChanges) {
  if (!Open("xterm")) return;
  screen_.Write("Hello world");
  EXPECT_EQ(PaintAndTake(), XtermFrame("Hello world", "\x1b[1;12H"));
  // Back to column 7 by column address, the colours again (the paint ended
  // in normal attributes), the one cell, after which the cursor stands
  // where the model has it.
  screen_.MoveTo(1, 7);
  screen_.Write("W");
  EXPECT_EQ(PaintAndTake(), "\x1b[7G\x1b[37m\x1b[40mW\x1b(B\x1b[m");
}

TEST_F(ConsoleViewTest, CursesNeverPaintsOverTheView) {
  if (!Open("xterm")) return;
  screen_.Write("painted");
  PaintAndTake();
  // Reading keys refreshes nothing: the keys come through a pad of their
  // own, and stdscr is never drawn on.
  for (int poll = 0; poll < 3; ++poll) EXPECT_EQ(keyboard_->Poll(), std::nullopt);
  EXPECT_EQ(terminal_->TakeOutput(), "");
}

TEST_F(ConsoleViewTest, KeysAreDecodedByCurses) {
  if (!Open("xterm")) return;
  PaintAndTake();
  // Cursor up and F10 as xterm sends them in keypad mode, a letter, Alt-D.
  terminal_->Type(
      "\x1bOA\x1b[21~x\x1b"
      "d");
  std::vector<PcKey> keys;
  for (int poll = 0; poll < 50 && keys.size() < 4; ++poll) {
    if (auto key = keyboard_->Poll()) {
      keys.push_back(*key);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(keys, (std::vector<PcKey>{
                      {0, 0x48, 0x80}, {0, 0x44, 0}, {'x', 0, 0}, {0, 0x20, 0x08}}));
  EXPECT_EQ(terminal_->TakeOutput(), "");
}

// After a wait found the terminal readable, the keyboard reads what is
// there straight away: the keys come in order, with the ones curses reads
// later behind them.
TEST_F(ConsoleViewTest, KeysReadWhenTheWaitSaysReadyComeInOrder) {
  if (!Open("xterm")) return;
  PaintAndTake();
  terminal_->Type("ab\x1b[21~");
  PollWait wait;
  const int descriptors[] = {keyboard_->WaitDescriptor()};
  ASSERT_TRUE(wait.WaitForInput(descriptors, std::chrono::seconds(10)).Readable(0));
  keyboard_->NoteInputReady();
  terminal_->Type("c");
  std::vector<PcKey> keys;
  for (int poll = 0; poll < 50 && keys.size() < 4; ++poll) {
    if (auto key = keyboard_->Poll()) {
      keys.push_back(*key);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_EQ(keys,
            (std::vector<PcKey>{{'a', 0, 0}, {'b', 0, 0}, {0, 0x44, 0}, {'c', 0, 0}}));
  EXPECT_FALSE(keyboard_->HungUp());
}

TEST_F(ConsoleViewTest, ResizeRedrawsWhatFitsFromAClearedScreen) {
  if (!Open("xterm")) return;
  screen_.Write("top row");
  screen_.MoveTo(25, 70);
  screen_.Write("bottom");
  PaintAndTake();
  terminal_->Resize(20, 60);
  EXPECT_EQ(keyboard_->Poll(), std::nullopt);
  // The clear, row 1, rows 2 to 20 cleared; the cursor (row 25) is hidden.
  // Then the notice in reverse on the last row, the cursor saved around it.
  const std::string notice =
      "\x1b"
      "7\x1b[20;1H\x1b[7mEnlarge the window to 80 x 25\x1b(B\x1b[m\x1b"
      "8";
  std::string redrawn = "\x1b[H\x1b[2J\x1b[1;1H\x1b[37m\x1b[40mtop row\x1b[K";
  for (int row = 2; row <= 20; ++row) redrawn += "\r\n\x1b[K";
  redrawn += "\x1b[?25l\x1b(B\x1b[m" + notice;
  EXPECT_EQ(terminal_->TakeOutput(), redrawn);
  // Every paint while the window is small puts the notice back over it; the
  // cursor, now shown after the "x", is where the notice found it.
  screen_.MoveTo(20, 1);
  screen_.Write("x");
  EXPECT_EQ(PaintAndTake(), "\x1b[37m\x1b[40mx\x1b[?12l\x1b[?25h\x1b(B\x1b[m" + notice);

  // Back to full size: everything again without the notice, the cursor
  // after the "x".
  terminal_->Resize(25, 80);
  EXPECT_EQ(keyboard_->Poll(), std::nullopt);
  redrawn = "\x1b[H\x1b[2J\x1b[1;1H\x1b[37m\x1b[40mtop row\x1b[K";
  for (int row = 2; row <= 19; ++row) redrawn += "\r\n\x1b[K";
  redrawn += "\r\nx\x1b[K";
  for (int row = 21; row <= 24; ++row) redrawn += "\r\n\x1b[K";
  redrawn += "\r\n" + std::string(69, ' ') + "bottom\x1b[K\x1b[20;2H\x1b(B\x1b[m";
  EXPECT_EQ(terminal_->TakeOutput(), redrawn);
  EXPECT_EQ(PaintAndTake(), "");
}

TEST_F(ConsoleViewTest, WithoutUnicodeBoxesUseTheLineDrawingSet) {
  setenv("LC_ALL", "C", 1);
  if (!Open("xterm")) return;
  screen_.SetCursorVisible(false);
  PaintAndTake();
  // Box corners and rule in xterm's line-drawing set; an accented letter
  // loses its accent, a glyph with no stand-in is '?'.
  screen_.MoveTo(1, 1);
  screen_.Write("\xC9\xCD\xBB\x82\x01");
  EXPECT_EQ(PaintAndTake(), "\x1b[1;1H\x1b(0\x1b[37m\x1b[40mlqk\x1b(Be?\x1b(B\x1b[m");
}

TEST_F(ConsoleViewTest, SixteenColoursMapToTheTerminalsColours) {
  if (!Open("xterm-256color")) return;
  PaintAndTake();
  // Blue (PC 1) on bright white (PC 15): curses colour 4 on 15.
  screen_.SetColour(1, 15);
  screen_.Write("S");
  std::string output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "\x1b[34m")) << output;
  EXPECT_TRUE(Contains(output, "\x1b[107m")) << output;

  // Light red (PC 12) blinking on brown (PC 6): curses 9 on 3.
  screen_.SetColour(28, 6);
  screen_.Write("B");
  output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "\x1b[91m")) << output;
  EXPECT_TRUE(Contains(output, "\x1b[43m")) << output;
  EXPECT_TRUE(Contains(output, "\x1b[0;5m")) << output;  // blink alone
}

TEST_F(ConsoleViewTest, EightColoursShowBrightAsBold) {
  if (!Open("xterm")) return;
  PaintAndTake();
  // Light blue (PC 9) on light red (PC 12): bold blue on red.
  screen_.SetColour(9, 12);
  screen_.Write("X");
  std::string output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "\x1b[0;1m")) << output;  // bold alone
  EXPECT_TRUE(Contains(output, "\x1b[34m")) << output;
  EXPECT_TRUE(Contains(output, "\x1b[41m")) << output;
}

TEST_F(ConsoleViewTest, SmallTerminalShowsWhatFits) {
  if (!Open("xterm-256color", 20, 60)) return;
  screen_.Write("top row");
  screen_.MoveTo(25, 70);
  screen_.Write("bottom");
  std::string output = PaintAndTake();
  EXPECT_TRUE(Contains(output, "top row"));
  EXPECT_FALSE(Contains(output, "bottom"));
  curses_->Redraw();
  EXPECT_TRUE(Contains(terminal_->TakeOutput(), "top row"));
}

}  // namespace
}  // namespace sgpt
