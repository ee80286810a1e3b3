#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/pc/text_screen.h"

namespace sgpt {

// The terminfo capabilities a TerminalPainter sends, as the terminal's entry
// spells them (parameters still to fill in, by FillParameters), without
// padding (WithoutPadding); an absent one is empty. The Linux layer reads
// them from the terminal's entry (CapabilitiesOfCurrentTerminal); the
// painter below is pure: frames in, bytes out.
struct TerminalCapabilities {
  std::string cursorAddress;   // cup
  std::string columnAddress;   // hpa
  std::string cursorRight;     // cuf
  std::string carriageReturn;  // cr
  std::string cursorDown;      // cud1
  std::string clearScreen;     // clear
  std::string clearToEnd;      // el
  std::string setAttributes;   // sgr
  std::string attributesOff;   // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;            // rev
  std::string lineDrawingOn;      // smacs
  std::string lineDrawingOff;     // rmacs
  std::string setForeground;      // setaf, or setf when pcColourOrder
  std::string setBackground;      // setab, or setb when pcColourOrder
  bool pcColourOrder = false;     // setf/setb count blue, green, red from bit 0
  std::string defaultColours;     // op
  std::string cursorHidden;       // civis
  std::string cursorShown;        // cnorm
  std::string autoMarginOff;      // rmam
  std::string autoMarginOn;       // smam
  std::string insertModeOn;       // smir
  std::string insertModeOff;      // rmir
  std::string insertCharacter;    // ich1
  std::string insertCharacters;   // ich
  int colours = 0;                // colors
  bool autoMargin = false;        // am: writing the last column wraps
  bool moveInAttributes = false;  // msgr: moving with attributes on is safe
  bool backColourErase = false;   // bce: erasing fills with the background in force
};

// What one byte of the model is sent as: text in the terminal's character
// set (up to four bytes, taking one cell), or a character of its
// line-drawing set (sent with smacs on).
struct TerminalGlyph {
  std::string text = " ";
  bool lineDrawing = false;
};
using GlyphTable = std::array<TerminalGlyph, 256>;

// What the painter knows of a terminal while it paints: the frame it shows
// (where it has room) and its state as far as it is known (cursor position,
// attributes, colours, cursor visibility). A new terminal is one nothing is
// known of.
struct TerminalState {
  // The attributes and colours a cell is drawn in. Colours are PC colours
  // (0..15), or -1 where the terminal has none.
  struct Rendition {
    int8_t foreground = -1;
    int8_t background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool lineDrawing = false;
    bool operator==(const Rendition&) const = default;
  };
  enum class Visibility { kUnknown, kShown, kHidden };

  // The frame last painted.
  std::array<TextScreen::Cell, TextScreen::kRows * TextScreen::kColumns> frame{};
  int frameRow = 1;
  int frameColumn = 1;
  bool frameCursorVisible = true;
  bool frameShown = false;

  int row = 1;
  int column = 1;
  bool cursorKnown = false;
  Rendition rendition;
  int renditionKey = -1;          // the key of the cells `rendition` is for, or -1
  bool modesKnown = false;        // bold, blink, reverse
  bool lineDrawingKnown = false;  // smacs or rmacs in force
  bool coloursKnown = false;      // false too after a reset to the defaults
  Visibility visibility = Visibility::kUnknown;
};

// A terminal as the painter drives it: its terminfo strings with their
// parameters filled in where they are few, and the glyph table packed for
// drawing. Fixed once built; the cursor moves are filled in as they are first
// asked for (filling in is slow), which changes nothing they give.
class TerminalDescription {
 public:
  TerminalDescription(const TerminalCapabilities& capabilities, const GlyphTable& glyphs);

 private:
  friend class FrameWriter;
  enum class ColourDepth { kNone, kEight, kSixteen };
  struct Glyph {
    std::array<char, 4> bytes{};
    uint8_t size = 0;
    bool lineDrawing = false;
    bool blank = false;  // a plain space, which el can stand in for
  };

  const std::string& Address(int row, int column) const;
  const std::string& InRowMove(int from, int to) const;

  std::string cursorAddress_;
  std::string columnAddress_;
  std::string cursorRight_;
  std::string nextLine_;  // cr and cud1
  mutable std::array<std::string, TextScreen::kRows * TextScreen::kColumns> addresses_;
  mutable std::array<std::string, TextScreen::kColumns> columnAddresses_;
  mutable std::array<std::string, TextScreen::kColumns> rightMoves_;
  const std::string none_;
  std::string clearScreen_;
  std::string clearToEnd_;
  std::string attributesOff_;
  std::string bold_;
  std::string blink_;
  std::string reverse_;
  std::string lineDrawingOn_;
  std::string lineDrawingOff_;
  std::string defaultColours_;
  std::string cursorHidden_;
  std::string cursorShown_;
  std::string autoMarginOff_;
  std::string autoMarginOn_;
  std::string insertModeOn_;
  std::string insertModeOff_;
  std::string insertCharacter_;
  // sgr for each mix of bold (1), blink (2), reverse (4) and line drawing
  // (8); empty without sgr.
  std::array<std::string, 16> renditions_;
  std::array<std::string, 16> foregrounds_;  // by PC colour
  std::array<std::string, 16> backgrounds_;
  ColourDepth depth_ = ColourDepth::kNone;
  bool autoMargin_ = false;
  bool moveInAttributes_ = false;
  bool backColourErase_ = false;
  bool lineDrawingSwitch_ = false;   // smacs and rmacs; else sgr switches
  bool offEndsLineDrawing_ = false;  // sgr0 includes rmacs
  std::array<Glyph, 256> glyphs_;
};

// The bytes a paint sends and the terminal's state after them.
struct PaintedFrame {
  std::string bytes;
  TerminalState state;
};

// Painting, from terminfo strings alone: the bytes that bring a terminal of
// `rows` x `columns` in state `before` to `screen` (a null screen draws the
// frame of `before` again on a cleared terminal). A paint sends the cells
// that changed and nothing else: a cursor move only where the next changed
// cell is not where the cursor stands, an attribute or colour only where it
// differs from the one in force. Every cell goes out as its glyph from the
// table, so no byte of the model reaches the terminal as a control.
//
// Colours: the 16 PC colours where the terminal has 16; with 8, bold stands
// for the bright foregrounds and a bright background loses its high bit;
// without colours, bold for bright and reverse for any background but black.
// Blinking cells blink.
//
// A terminal smaller than the model shows the top-left part that fits; the
// rest is remembered and drawn when a Redraw finds more room. The bottom-right
// cell of a terminal whose margin wraps is drawn without letting the terminal
// scroll (auto-margin off for it, or drawn one column to the left and pushed
// into place by an insert), or else left out.
PaintedFrame PaintFrame(const TerminalDescription& terminal, const TerminalState& before,
                        const TextScreen* screen, int rows, int columns);
// What hands a terminal in state `before` over to another program in its
// normal state (attributes and colours off, cursor shown); the state after
// it is a new terminal's.
std::string ReleaseTerminal(const TerminalDescription& terminal,
                            const TerminalState& before);

// The painter of one terminal: its description and its state, kept from
// paint to paint.
class TerminalPainter {
 public:
  TerminalPainter(const TerminalCapabilities& capabilities, const GlyphTable& glyphs);

  // Appends to `out` what brings a terminal of `rows` x `columns` from the
  // frame painted last (all of it, the first time or after Redraw and
  // Release) to `screen`: the cells that differ, then the cursor's place
  // and visibility, and attributes back to normal at the end, so that
  // anything else written to the terminal shows plainly.
  void Paint(const TextScreen& screen, int rows, int columns, std::string& out);
  // Appends a clear of the terminal and the whole frame painted last: the
  // terminal's size or contents changed behind the painter's back.
  void Redraw(int rows, int columns, std::string& out);
  // Appends what hands the terminal over to another program in its normal
  // state (attributes and colours off, cursor shown) and forgets the
  // terminal's state: the next Paint draws everything.
  void Release(std::string& out);

 private:
  TerminalDescription terminal_;
  TerminalState state_;
};

}  // namespace sgpt
