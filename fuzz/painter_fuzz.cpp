// Whatever the door writes to the local screen, the painter must bring the
// terminal to show exactly the screen: any bytes written through TextScreen,
// painted after any of the steps, read back through a terminal model.
//
// fuzz-sources: platform/pc/text_screen.cpp
// fuzz-sources: platform/term/terminal_painter.cpp platform/term/terminfo_strings.cpp
// fuzz-sources: testing/terminal_model.cpp
// fuzz-args: -max_len=4096

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "testing/terminal_model.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  struct Terminal {
    TerminalCapabilities capabilities;
    int rows, columns;
  };
  static const Terminal terminals[] = {
      {XtermCapabilities(), 25, 80},
      {Xterm16Capabilities(), 25, 80},
      {Vt100Capabilities(), 25, 80},
      {XtermCapabilities(), 9, 33},
  };
  static const GlyphTable glyphs = AsciiGlyphs();
  const Terminal& t = terminals[data[0] % 4];
  TerminalPainter painter(t.capabilities, glyphs);
  TerminalModel terminal(t.rows, t.columns, t.capabilities.backColourErase);
  TextScreen screen;
  auto paint = [&] {
    std::string out;
    painter.Paint(screen, t.rows, t.columns, out);
    terminal.Feed(out);
    std::string difference =
        DifferenceFromScreen(terminal, screen, t.capabilities, glyphs);
    if (!difference.empty()) fprintf(stderr, "%s\n", difference.c_str());
    Require(difference.empty(), "the terminal shows the screen after a paint");
  };
  // Steps: 0 paint, 1 colour, 2 cursor move, 3 window, 4 cursor shown or
  // not; any other byte n writes the next n - 4 bytes.
  size_t at = 1;
  auto next = [&]() -> int { return at < size ? data[at++] : 0; };
  while (at < size) {
    const int step = next();
    switch (step) {
      case 0:
        paint();
        break;
      case 1: {
        const int foreground = next(), background = next();
        screen.SetColour(foreground % 32, background % 16);
        break;
      }
      case 2: {
        const int row = next(), column = next();
        screen.MoveTo(row % 27, column % 82);
        break;
      }
      case 3: {
        const int first = next(), last = next();
        screen.SetWindow(first % 26, last % 26);
        break;
      }
      case 4:
        screen.SetCursorVisible(next() % 2 == 0);
        break;
      default: {
        const size_t length = std::min(static_cast<size_t>(step - 4), size - at);
        screen.Write(std::string(reinterpret_cast<const char*>(data + at), length));
        at += length;
        break;
      }
    }
  }
  paint();
  return 0;
}
