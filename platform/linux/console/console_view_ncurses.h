#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/console/terminal_output_posix.h"
#include "platform/pc/screen_view.h"
#include "platform/pc/text_screen.h"

namespace sgpt {

// The terminfo strings of the notice a terminal smaller than 80 x 25 gets
// (sc, rc, cup, rev, sgr0), without padding; empty where the terminal has
// none.
struct SizeNoticeStrings {
  std::string saveCursor;
  std::string restoreCursor;
  std::string cursorAddress;
  std::string reverse;
  std::string attributesOff;
};

inline constexpr std::string_view kSizeNotice = "Enlarge the window to 80 x 25";

// Appends to `out` what shows kSizeNotice in reverse on the last row of a
// terminal of `rows` x `columns` when that is smaller than 80 x 25, cut to
// leave the last column alone (so the terminal never scrolls), and puts the
// cursor and attributes back as they were; nothing for a terminal that is
// large enough or cannot save and restore its cursor.
void AppendSizeNotice(const SizeNoticeStrings& strings, int rows, int columns,
                      std::string& out);

// Appends to `out` what shows `text` in reverse on row 26 of a terminal of
// `rows` x `columns` that has one (the row below the screen), cut to leave
// the last column alone, the rest of the row blank, and puts the cursor and
// attributes back as they were; nothing for a terminal of 25 rows or fewer.
void AppendStatusLine(const SizeNoticeStrings& strings, int rows, int columns,
                      std::string_view text, std::string& out);

// How the console's output may wait on a terminal that stops reading; one
// that takes no byte for the stall limit is dropped.
using ConsoleOutputLimits = OutputLimits;

// The door's console is let go after this long without taking a byte: the
// caller must not wait on a SysOp's frozen terminal.
inline constexpr std::chrono::seconds kDoorConsoleStallLimit{10};

// One curses session on the console's terminal. The view paints through it
// and the keyboard reads through it: curses keeps one screen per process, and
// a resize is reported to the keyboard but must be repainted by the view, so
// both share this object. Curses mode ends when it is destroyed at the latest.
//
// Curses sets the terminal's modes up, reads the terminfo entry (whose key
// sequences the keyboard decodes) and notices resizes; the screen itself is
// painted by a TerminalPainter, each paint in one write. Curses never paints
// over it: keys are read through a pad of its own, which curses does not
// refresh, and stdscr is never drawn on, so the only curses output after
// start-up is its terminal modes and what leaving and resuming curses sends (after which
// the screen is painted whole again).
//
// Painting follows the model only: every cell is drawn as a glyph in its
// colours, so no byte of the model (a caller's text, a file's contents) ever
// reaches the terminal as a control sequence.
class CursesTerminal {
 public:
  // Starts curses on the terminal written through `out` and read through
  // `in` (the locale is taken from the environment first, so that the glyphs
  // can be drawn in its character set). The terminal type is `type`, or
  // $TERM when null. Nothing when the type is unknown or cannot place the
  // cursor. Its output waits as `limits` say, on `clock`'s monotonic
  // reading, which the keyboard's looks are timed on too; curses' own (the modes at the
  // start and the end) is not bounded.
  static std::shared_ptr<CursesTerminal> Open(std::FILE* out, std::FILE* in, Clock& clock,
                                              const char* type = nullptr,
                                              ConsoleOutputLimits limits = {});
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Draws the cells that differ from the frame painted last, then the
  // cursor, in one write. Nothing to do when the model has not changed
  // since. After Suspend the whole terminal is drawn again.
  void Paint(const TextScreen& screen);
  // Draws the last frame again from a cleared terminal: it changed size.
  // A terminal smaller than 80 x 25 shows the top-left part that fits, with
  // kSizeNotice over its last row after every paint until it is enlarged.
  void Redraw();
  void Beep();
  // A line below the screen, for a terminal that has a row to spare: drawn
  // with the next paint and after every redraw.
  void SetStatusLine(std::string text);
  // Leaves curses mode (endwin) so that another program can use the
  // terminal, with attributes off and the cursor shown; the next Paint
  // resumes it.
  void Suspend();
  // Hands the terminal to a program that runs on it meanwhile (the SysOp's
  // shell) with the frame painted last left on it: attributes off, the
  // cursor shown where the frame has it, the terminal's own modes back, and
  // the screen not left. The next Paint takes it back, clears it and draws
  // it whole.
  void HandOver();
  bool suspended() const { return suspended_; }
  Clock& clock() const { return clock_; }
  // The terminal has gone (its descriptor hung up, a write failed with
  // EIO): from now on nothing is drawn or read, and there is no descriptor to
  // wait on.
  void HangUp() { hungUp_ = true; }
  bool hungUp() const { return hungUp_; }
  // The terminal stopped taking output (for the stall limit, or when the
  // host hung up) and was dropped: from then on it is treated as gone, and
  // giving it back restores its modes without writing to it.
  bool dropped() const { return dropped_; }
  // Counts the paints, redraws and hand-overs: a keyboard that looked for
  // input since the last of them may take the terminal to be as it found it.
  uint64_t paints() const { return paints_; }
  int inputDescriptor() const { return hungUp_ ? -1 : inputDescriptor_; }
  // One byte of keyboard input (0 to 255), without waiting; KEY_RESIZE
  // when the terminal changed size; ERR when nothing is waiting.
  int ReadInput();
  // The bytes waiting on the input descriptor, read with one read(2), for
  // when a wait has just found it readable; an end of input or a failed read
  // is a hang-up. Only while curses holds no input of its own (ReadInput is
  // always read until ERR).
  std::string ReadReadyInput();

 private:
  struct Curses;  // the curses screen, the pad keys are read through, the painter

  CursesTerminal(std::unique_ptr<Curses> curses, std::FILE* out, int inputDescriptor,
                 Clock& clock, ConsoleOutputLimits limits);
  void Send();
  // Attributes off and the cursor shown, as another program expects them.
  void Release();
  // The terminal's modes as they were before curses, set without a byte
  // written: for a dropped terminal.
  void RestoreShellModes();
  // Send, with the size notice after the painter's bytes.
  void SendWithSizeNotice();

  std::unique_ptr<Curses> curses_;
  std::FILE* out_;
  Clock& clock_;
  TerminalOutput output_;
  int inputDescriptor_;
  std::string buffer_;
  const TextScreen* lastScreen_ = nullptr;
  uint64_t lastGeneration_ = 0;
  bool painted_ = false;
  bool suspended_ = false;
  // Suspended by HandOver: curses mode was left without endwin.
  bool handedOver_ = false;
  bool hungUp_ = false;
  bool dropped_ = false;
  uint64_t paints_ = 0;
  std::string statusLine_;
  bool statusLineShown_ = false;
};

// The local screen drawn on the console's terminal (a CursesTerminal). Code page
// 437 is shown as the matching Unicode characters; where the terminal's
// character set lacks one, its line-drawing set stands in for box
// characters, then plain ASCII. Colours: the 16 PC colours where the
// terminal has 16, otherwise 8 with bold for the bright foregrounds and the
// low three bits of a bright background; blinking as the terminal's blink.
class ConsoleView : public ScreenView {
 public:
  explicit ConsoleView(std::shared_ptr<CursesTerminal> terminal);
  // Gives the terminal back as it was found.
  ~ConsoleView() override;
  void Paint(const TextScreen& screen) override;
  void Beep() override;
  void Suspend() override;

 private:
  std::shared_ptr<CursesTerminal> terminal_;
};

}  // namespace sgpt
