#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/screen_view.h"
#include "platform/text_screen.h"

namespace sgpt {

// One curses session on the console's terminal. The view paints through it
// and the keyboard reads through it: curses keeps one screen per process, and
// a resize is reported to the keyboard but must be repainted by the view, so
// both share this object. Curses mode ends when it is destroyed at the latest.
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
  // cursor.
  static std::shared_ptr<CursesTerminal> Open(std::FILE* out, std::FILE* in,
                                              const char* type = nullptr);
  ~CursesTerminal();
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  // Draws the cells that differ from the frame painted last, then the
  // cursor, in one refresh. Nothing to do when the model has not changed
  // since. After Suspend the whole terminal is drawn again.
  void Paint(const TextScreen& screen);
  // Draws the last frame again from scratch: the terminal changed size.
  // A terminal smaller than 80 x 25 shows the top-left part that fits.
  void Redraw();
  void Beep();
  // Leaves curses mode (endwin) so that another program can use the
  // terminal; the next Paint resumes it.
  void Suspend();
  bool suspended() const { return suspended_; }
  int inputDescriptor() const { return inputDescriptor_; }

 private:
  struct Curses;  // the curses screen and what each byte is drawn as

  CursesTerminal(std::unique_ptr<Curses> curses, int inputDescriptor);
  void DrawCell(int row, int column, const TextScreen::Cell& cell);
  void DrawFrame();
  void PlaceCursor();

  std::unique_ptr<Curses> curses_;
  int inputDescriptor_;
  std::array<TextScreen::Cell, TextScreen::kRows * TextScreen::kColumns> frame_{};
  bool haveFrame_ = false;
  const TextScreen* lastScreen_ = nullptr;
  uint64_t lastGeneration_ = 0;
  int cursorRow_ = 1;
  int cursorColumn_ = 1;
  bool cursorVisible_ = true;
  bool suspended_ = false;
};

// The local screen drawn on the console's terminal with curses. Code page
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
