#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text_screen.h"

namespace sgpt {

// The terminfo capabilities a TerminalPainter sends, as the terminal's entry
// spells them (parameters still to fill in with tiparm); an absent one is
// empty. Padding ($<...>) is dropped: the console is a terminal emulator or a
// pseudo-terminal, and those need none.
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

  // The capabilities of the terminal curses has set up.
  static TerminalCapabilities OfCurrentTerminal();
};

// A capability string without its padding specifications.
std::string WithoutPadding(std::string_view capability);

// What one byte of the model is sent as: text in the terminal's character
// set (up to four bytes, taking one cell), or a character of its
// line-drawing set (sent with smacs on).
struct TerminalGlyph {
  std::string text = " ";
  bool lineDrawing = false;
};
using GlyphTable = std::array<TerminalGlyph, 256>;

// Turns the text screen model into the bytes that bring a terminal up to
// date with it, from terminfo strings alone. It keeps the frame the terminal
// shows and what it knows of the terminal's state (cursor position,
// attributes, colours, cursor visibility), so that a paint sends the cells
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
  enum class ColourDepth { kNone, kEight, kSixteen };
  enum class Visibility { kUnknown, kShown, kHidden };

  void Draw(const TextScreen* screen, int rows, int columns, std::string& out);
  void DrawRow(int row, const TextScreen::Cell* wanted, bool everything, int rows,
               int columns, std::string& out);
  int BlankRunStart(const TextScreen::Cell* cells, int lastColumn) const;
  // The column of the changed cell after the unchanged ones from `column`
  // on, when they are few and in rendition `key` (as is that cell) and
  // sending them again costs less than the move past them; else 0.
  int UnchangedStretchEnd(int row, int column, int last, const TextScreen::Cell* wanted,
                          int key);
  void DrawCell(int row, int column, int rows, int columns, std::string& out);
  void DrawLowerRight(int row, int column, std::string& out);
  void PlaceCursor(int rows, int columns, std::string& out);
  void MoveTo(int row, int column, std::string& out) {
    if (!cursorKnown_ || row_ != row || column_ != column) Move(row, column, out);
  }
  void Move(int row, int column, std::string& out);
  bool OverwriteTo(int column, size_t limit, std::string& out) const;
  const std::string& Address(int row, int column);
  const std::string& InRowMove(int from, int to);
  void SetRenditionOf(const TextScreen::Cell& cell, std::string& out);
  void SetRendition(const Rendition& wanted, std::string& out);
  void SetNormal(std::string& out);
  bool IsNormal() const;
  Rendition RenditionOf(const TextScreen::Cell& cell) const;
  // What decides a cell's rendition, in one number.
  int RenditionKey(const TextScreen::Cell& cell) const {
    return cell.foreground | cell.background << 4 | (cell.blink ? 1 << 8 : 0) |
           (glyphs_[cell.character].lineDrawing ? 1 << 9 : 0);
  }
  void AppendGlyph(uint8_t character, std::string& out) const {
    const Glyph& glyph = glyphs_[character];
    if (glyph.size == 1) {
      out.push_back(glyph.bytes[0]);
    } else {
      out.append(glyph.bytes.data(), glyph.size);
    }
  }
  void Forget();

  // Capabilities with their parameters filled in where they are few; the
  // moves are filled in as they are first needed, since tiparm is slow.
  std::string cursorAddress_;
  std::string columnAddress_;
  std::string cursorRight_;
  std::string nextLine_;  // cr and cud1
  std::array<std::string, TextScreen::kRows * TextScreen::kColumns> addresses_;
  std::array<std::string, TextScreen::kColumns> columnAddresses_;
  std::array<std::string, TextScreen::kColumns> rightMoves_;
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
  // The glyph table packed for the drawing loop.
  struct Glyph {
    std::array<char, 4> bytes{};
    uint8_t size = 0;
    bool lineDrawing = false;
    bool blank = false;  // a plain space, which el can stand in for
  };
  std::array<Glyph, 256> glyphs_;

  // The frame last painted: what the terminal shows where it has room.
  std::array<TextScreen::Cell, TextScreen::kRows * TextScreen::kColumns> frame_{};
  int frameRow_ = 1;
  int frameColumn_ = 1;
  bool frameCursorVisible_ = true;
  bool frameShown_ = false;

  // The terminal's state as far as it is known.
  int row_ = 1;
  int column_ = 1;
  bool cursorKnown_ = false;
  Rendition rendition_;
  int renditionKey_ = -1;          // the key of the cells rendition_ is for, or -1
  bool modesKnown_ = false;        // bold, blink, reverse
  bool lineDrawingKnown_ = false;  // smacs or rmacs in force
  bool coloursKnown_ = false;      // false too after a reset to the defaults
  Visibility visibility_ = Visibility::kUnknown;
};

}  // namespace sgpt
