#include "platform/term/terminal_painter.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "platform/term/terminfo_strings.h"

namespace sgpt {

namespace {

constexpr int kModeBold = 1;
constexpr int kModeBlink = 2;
constexpr int kModeReverse = 4;
constexpr int kModeLineDrawing = 8;

// Cells are four bytes of plain values: equal bytes are equal cells.
static_assert(sizeof(TextScreen::Cell) == 4);
constexpr size_t kRowBytes = sizeof(TextScreen::Cell) * TextScreen::kColumns;
// No cursor move of a terminal's is longer; a stretch of unchanged cells
// that takes this many bytes is moved over.
constexpr size_t kLongestMove = 16;

std::string Format(const std::string& capability, int first, int second = 0) {
  if (capability.empty()) return {};
  const int parameters[] = {first, second};
  return FillParameters(capability, parameters);
}

std::string FormatRendition(const std::string& sgr, int modes) {
  // sgr's nine parameters: standout, underline, reverse, blink, dim, bold,
  // invisible, protected, line drawing.
  const int parameters[] = {0,
                            0,
                            (modes & kModeReverse) != 0,
                            (modes & kModeBlink) != 0,
                            0,
                            (modes & kModeBold) != 0,
                            0,
                            0,
                            (modes & kModeLineDrawing) != 0};
  return FillParameters(sgr, parameters);
}

// The terminfo colour of a PC colour's low three bits: the PC counts blue,
// green, red from bit 0, terminfo's setaf red, green, blue.
int TerminfoColour(int pc) {
  int low = pc & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

}  // namespace

TerminalDescription::TerminalDescription(const TerminalCapabilities& capabilities,
                                         const GlyphTable& glyphs)
    : cursorAddress_(capabilities.cursorAddress),
      columnAddress_(capabilities.columnAddress),
      cursorRight_(capabilities.cursorRight),
      clearScreen_(capabilities.clearScreen),
      clearToEnd_(capabilities.clearToEnd),
      attributesOff_(capabilities.attributesOff),
      bold_(capabilities.bold),
      blink_(capabilities.blink),
      reverse_(capabilities.reverse),
      lineDrawingOn_(capabilities.lineDrawingOn),
      lineDrawingOff_(capabilities.lineDrawingOff),
      defaultColours_(capabilities.defaultColours),
      cursorHidden_(capabilities.cursorHidden),
      cursorShown_(capabilities.cursorShown),
      autoMarginOff_(capabilities.autoMarginOff),
      autoMarginOn_(capabilities.autoMarginOn),
      insertModeOn_(capabilities.insertModeOn),
      insertModeOff_(capabilities.insertModeOff),
      autoMargin_(capabilities.autoMargin),
      moveInAttributes_(capabilities.moveInAttributes),
      backColourErase_(capabilities.backColourErase) {
  if (!capabilities.carriageReturn.empty() && !capabilities.cursorDown.empty()) {
    nextLine_ = capabilities.carriageReturn + capabilities.cursorDown;
  }
  insertCharacter_ = !capabilities.insertCharacter.empty()
                         ? capabilities.insertCharacter
                         : Format(capabilities.insertCharacters, 1);
  if (!capabilities.setAttributes.empty()) {
    for (int modes = 0; modes < 16; ++modes) {
      renditions_[modes] = FormatRendition(capabilities.setAttributes, modes);
    }
  }
  lineDrawingSwitch_ = !lineDrawingOn_.empty() && !lineDrawingOff_.empty();
  offEndsLineDrawing_ =
      !lineDrawingSwitch_ || attributesOff_.find(lineDrawingOff_) != std::string::npos;
  // Without a way to switch the line-drawing set on, those glyphs go plain.
  bool lineDrawing = lineDrawingSwitch_ || !renditions_[0].empty();
  for (int byte = 0; byte < 256; ++byte) {
    const TerminalGlyph& given = glyphs[byte];
    Glyph& glyph = glyphs_[byte];
    bool fits = !given.text.empty() && given.text.size() <= glyph.bytes.size();
    std::string_view text = fits ? std::string_view(given.text) : std::string_view("?");
    std::copy(text.begin(), text.end(), glyph.bytes.begin());
    glyph.size = static_cast<uint8_t>(text.size());
    glyph.lineDrawing = fits && given.lineDrawing && lineDrawing;
    glyph.blank = text == " " && !glyph.lineDrawing;
  }
  if (capabilities.colours >= 8 && !capabilities.setForeground.empty() &&
      !capabilities.setBackground.empty()) {
    depth_ = capabilities.colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
    for (int pc = 0; pc < 16; ++pc) {
      int shown = depth_ == ColourDepth::kSixteen ? pc : pc & 7;
      int colour =
          capabilities.pcColourOrder ? shown : TerminfoColour(shown) + (shown & 8);
      foregrounds_[pc] = Format(capabilities.setForeground, colour);
      backgrounds_[pc] = Format(capabilities.setBackground, colour);
    }
  }
}

const std::string& TerminalDescription::Address(int row, int column) const {
  std::string& address = addresses_[(row - 1) * TextScreen::kColumns + column - 1];
  if (address.empty()) address = Format(cursorAddress_, row - 1, column - 1);
  return address;
}

const std::string& TerminalDescription::InRowMove(int from, int to) const {
  // hpa, or cuf when going right; empty when the terminal has neither.
  const std::string* best = &none_;
  if (!columnAddress_.empty()) {
    std::string& across = columnAddresses_[to - 1];
    if (across.empty()) across = Format(columnAddress_, to - 1);
    best = &across;
  }
  if (to > from && !cursorRight_.empty()) {
    std::string& right = rightMoves_[to - from - 1];
    if (right.empty()) right = Format(cursorRight_, to - from);
    if (best->empty() || right.size() < best->size()) best = &right;
  }
  return *best;
}

// One paint: works from the description on the state it is given, which it
// leaves as the bytes it wrote leave the terminal.
class FrameWriter {
 public:
  FrameWriter(const TerminalDescription& terminal, TerminalState& state)
      : d(terminal), s(state) {}

  // A paint of `screen`, or a redraw when it is null.
  void Paint(const TextScreen* screen, int rows, int columns, std::string& out);
  void Release(std::string& out);

  const TerminalDescription& d;
  TerminalState& s;

 private:
  void Draw(const TextScreen* screen, int rows, int columns, std::string& out);
  void Redraw(int rows, int columns, std::string& out);
  void DrawRow(int row, const TextScreen::Cell* wanted, bool everything, int rows,
               int columns, std::string& out);
  int UnchangedStretchEnd(int row, int column, int last, const TextScreen::Cell* wanted,
                          int key) const;
  int BlankRunStart(const TextScreen::Cell* cells, int lastColumn) const;
  void DrawCell(int row, int column, int rows, int columns, std::string& out);
  void DrawLowerRight(int row, int column, std::string& out);
  void PlaceCursor(int rows, int columns, std::string& out);
  void MoveTo(int row, int column, std::string& out) {
    if (!s.cursorKnown || s.row != row || s.column != column) Move(row, column, out);
  }
  void Move(int row, int column, std::string& out);
  bool OverwriteTo(int column, size_t limit, std::string& out) const;
  void SetRenditionOf(const TextScreen::Cell& cell, std::string& out);
  void SetRendition(const TerminalState::Rendition& wanted, std::string& out);
  void SetNormal(std::string& out);
  bool IsNormal() const;
  TerminalState::Rendition RenditionOf(const TextScreen::Cell& cell) const;
  // What decides a cell's rendition, in one number.
  int RenditionKey(const TextScreen::Cell& cell) const {
    return cell.foreground | cell.background << 4 | (cell.blink ? 1 << 8 : 0) |
           (d.glyphs_[cell.character].lineDrawing ? 1 << 9 : 0);
  }
  void AppendGlyph(uint8_t character, std::string& out) const {
    const TerminalDescription::Glyph& glyph = d.glyphs_[character];
    if (glyph.size == 1) {
      out.push_back(glyph.bytes[0]);
    } else {
      out.append(glyph.bytes.data(), glyph.size);
    }
  }
};

PaintedFrame PaintFrame(const TerminalDescription& terminal, const TerminalState& before,
                        const TextScreen* screen, int rows, int columns) {
  PaintedFrame painted{{}, before};
  FrameWriter(terminal, painted.state).Paint(screen, rows, columns, painted.bytes);
  return painted;
}

std::string ReleaseTerminal(const TerminalDescription& terminal,
                            const TerminalState& before) {
  TerminalState state = before;
  std::string out;
  FrameWriter(terminal, state).Release(out);
  return out;
}

TerminalPainter::TerminalPainter(const TerminalCapabilities& capabilities,
                                 const GlyphTable& glyphs)
    : terminal_(capabilities, glyphs) {}

// The same steps as PaintFrame, on the painter's own state in place.
void TerminalPainter::Paint(const TextScreen& screen, int rows, int columns,
                            std::string& out) {
  FrameWriter(terminal_, state_).Paint(&screen, rows, columns, out);
}

void TerminalPainter::Redraw(int rows, int columns, std::string& out) {
  FrameWriter(terminal_, state_).Paint(nullptr, rows, columns, out);
}

void TerminalPainter::Release(std::string& out) {
  FrameWriter(terminal_, state_).Release(out);
  // The next paint draws everything, as on a terminal nothing is known of,
  // and on the terminal's size then.
  TerminalState fresh;
  fresh.frame = state_.frame;
  fresh.frameRow = state_.frameRow;
  fresh.frameColumn = state_.frameColumn;
  fresh.frameCursorVisible = state_.frameCursorVisible;
  state_ = fresh;
}

void FrameWriter::Paint(const TextScreen* screen, int rows, int columns,
                        std::string& out) {
  if (screen == nullptr) {
    Redraw(rows, columns, out);
    return;
  }
  s.frameRow = screen->row();
  s.frameColumn = screen->column();
  s.frameCursorVisible = screen->cursorVisible();
  Draw(screen, rows, columns, out);
}

void FrameWriter::Redraw(int rows, int columns, std::string& out) {
  // The clear fills with the attributes in force on some terminals.
  SetNormal(out);
  out += d.clearScreen_;
  s.cursorKnown = false;
  s.frameShown = false;
  Draw(nullptr, rows, columns, out);
}

void FrameWriter::Release(std::string& out) {
  if (d.depth_ != TerminalDescription::ColourDepth::kNone) out += d.defaultColours_;
  out += d.attributesOff_;
  if (!d.offEndsLineDrawing_) out += d.lineDrawingOff_;
  if (s.visibility != TerminalState::Visibility::kShown) out += d.cursorShown_;
}

void FrameWriter::Draw(const TextScreen* screen, int rows, int columns,
                       std::string& out) {
  bool everything = !s.frameShown;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    TextScreen::Cell* shown = &s.frame[(row - 1) * TextScreen::kColumns];
    if (screen == nullptr) {
      if (row <= rows) DrawRow(row, shown, true, rows, columns, out);
      continue;
    }
    std::span<const TextScreen::Cell, TextScreen::kColumns> cells = screen->RowCells(row);
    if (!everything && std::memcmp(shown, cells.data(), kRowBytes) == 0) continue;
    if (row > rows) {
      std::copy(cells.begin(), cells.end(), shown);
    } else {
      DrawRow(row, cells.data(), everything, rows, columns, out);
    }
  }
  s.frameShown = true;
  PlaceCursor(rows, columns, out);
  SetNormal(out);
}

void FrameWriter::DrawRow(int row, const TextScreen::Cell* wanted, bool everything,
                          int rows, int columns, std::string& out) {
  TextScreen::Cell* shown = &s.frame[(row - 1) * TextScreen::kColumns];
  int lastColumn = std::min(columns, TextScreen::kColumns);
  // el clears to the terminal's right edge, so only where the row reaches it.
  int blankFrom = lastColumn == columns ? BlankRunStart(wanted, lastColumn)
                                        : TextScreen::kColumns + 1;
  int column = 1;
  while (column <= TextScreen::kColumns) {
    TextScreen::Cell cell = wanted[column - 1];
    if (!everything && cell == shown[column - 1]) {
      ++column;
      continue;
    }
    if (column >= blankFrom &&
        lastColumn - column + 1 > static_cast<int>(d.clearToEnd_.size())) {
      MoveTo(row, column, out);
      SetRenditionOf(cell, out);
      out += d.clearToEnd_;
      if (wanted != shown) {
        std::copy(wanted + column - 1, wanted + TextScreen::kColumns, shown + column - 1);
      }
      return;
    }
    shown[column - 1] = cell;
    if (column > lastColumn) {
      ++column;
      continue;
    }
    if (!s.cursorKnown || s.row != row || s.column != column || column >= columns ||
        RenditionKey(cell) != s.renditionKey) {
      DrawCell(row, column, rows, columns, out);
      ++column;
      continue;
    }
    // The common case, kept tight: a run of changed cells in the rendition
    // in force, up to the terminal's last column (which DrawCell handles)
    // or the blanks el may clear.
    int last = std::min({lastColumn, columns - 1, blankFrom - 1});
    int key = s.renditionKey;
    std::array<char, 4 * TextScreen::kColumns> run;
    size_t size = 0;
    for (;;) {
      const TerminalDescription::Glyph& glyph = d.glyphs_[cell.character];
      std::memcpy(run.data() + size, glyph.bytes.data(), glyph.bytes.size());
      size += glyph.size;
      shown[column - 1] = cell;
      if (++column > last) break;
      cell = wanted[column - 1];
      if (RenditionKey(cell) != key) break;
      if (!everything && cell == shown[column - 1]) {
        // A short stretch of unchanged cells is sent again where that is
        // cheaper than moving over it, as the move would decide.
        const int next = UnchangedStretchEnd(row, column, last, wanted, key);
        if (next == 0) break;
        for (; column < next; ++column) {
          const TerminalDescription::Glyph& same =
              d.glyphs_[wanted[column - 1].character];
          std::memcpy(run.data() + size, same.bytes.data(), same.bytes.size());
          size += same.size;
        }
        cell = wanted[column - 1];
      }
    }
    out.append(run.data(), size);
    s.column = column;
  }
}

int FrameWriter::UnchangedStretchEnd(int row, int column, int last,
                                     const TextScreen::Cell* wanted, int key) const {
  // Moving in attributes other than the normal ones would first reset them.
  if (!d.moveInAttributes_) return 0;
  const TextScreen::Cell* shown = &s.frame[(row - 1) * TextScreen::kColumns];
  size_t size = 0;
  int next = column;
  while (next <= last && wanted[next - 1] == shown[next - 1]) {
    if (RenditionKey(wanted[next - 1]) != key) return 0;
    size += d.glyphs_[wanted[next - 1].character].size;
    if (size >= kLongestMove) return 0;
    ++next;
  }
  if (next > last || RenditionKey(wanted[next - 1]) != key) return 0;
  size_t limit = d.Address(row, next).size();
  const std::string& along = d.InRowMove(column, next);
  if (!along.empty()) limit = std::min(limit, along.size());
  return size < limit ? next : 0;
}

int FrameWriter::BlankRunStart(const TextScreen::Cell* cells, int lastColumn) const {
  // The blanks at the end of the row, if el draws them: in their own
  // background where the terminal erases with the one in force, otherwise
  // only in the terminal's normal attributes.
  int none = TextScreen::kColumns + 1;
  if (d.clearToEnd_.empty() || lastColumn < 1) return none;
  const TextScreen::Cell& last = cells[lastColumn - 1];
  if (!d.glyphs_[last.character].blank) return none;
  TerminalState::Rendition rendition = RenditionOf(last);
  if (rendition.reverse ||
      (!d.backColourErase_ && d.depth_ != TerminalDescription::ColourDepth::kNone)) {
    return none;
  }
  int key = RenditionKey(last);
  int start = lastColumn;
  while (start > 1 && d.glyphs_[cells[start - 2].character].blank &&
         RenditionKey(cells[start - 2]) == key) {
    --start;
  }
  return start;
}

void FrameWriter::DrawCell(int row, int column, int rows, int columns, std::string& out) {
  if (row == rows && column == columns && d.autoMargin_) {
    DrawLowerRight(row, column, out);
    return;
  }
  const TextScreen::Cell& cell = s.frame[(row - 1) * TextScreen::kColumns + column - 1];
  MoveTo(row, column, out);
  SetRenditionOf(cell, out);
  AppendGlyph(cell.character, out);
  if (column < columns) {
    s.column = column + 1;
  } else if (!d.autoMargin_) {
    s.column = columns;  // held at the margin
  } else {
    // Where the cursor is after the last column differs between terminals
    // (at once on the next row, or waiting at the margin for the next
    // character), and emulators tend to wait whatever the terminal type
    // says; the next move is an absolute one.
    s.cursorKnown = false;
  }
}

void FrameWriter::DrawLowerRight(int row, int column, std::string& out) {
  int index = (row - 1) * TextScreen::kColumns + column - 1;
  const TextScreen::Cell& cell = s.frame[index];
  if (!d.autoMarginOff_.empty() && !d.autoMarginOn_.empty()) {
    MoveTo(row, column, out);
    SetRenditionOf(cell, out);
    out += d.autoMarginOff_;
    AppendGlyph(cell.character, out);
    out += d.autoMarginOn_;
    s.cursorKnown = false;
    return;
  }
  bool insertMode = !d.insertModeOn_.empty() && !d.insertModeOff_.empty();
  if (column < 2 || (!insertMode && d.insertCharacter_.empty())) return;
  // The corner goes one column to the left, and the cell that belongs there
  // is inserted before it, pushing it into the corner.
  const TextScreen::Cell& left = s.frame[index - 1];
  MoveTo(row, column - 1, out);
  SetRenditionOf(cell, out);
  AppendGlyph(cell.character, out);
  s.column = column;
  MoveTo(row, column - 1, out);
  SetRenditionOf(left, out);
  if (insertMode) {
    out += d.insertModeOn_;
    AppendGlyph(left.character, out);
    out += d.insertModeOff_;
  } else {
    out += d.insertCharacter_;
    AppendGlyph(left.character, out);
  }
  s.cursorKnown = false;
}

void FrameWriter::PlaceCursor(int rows, int columns, std::string& out) {
  if (s.frameCursorVisible && s.frameRow <= rows && s.frameColumn <= columns) {
    MoveTo(s.frameRow, s.frameColumn, out);
    if (s.visibility != TerminalState::Visibility::kShown) out += d.cursorShown_;
    s.visibility = TerminalState::Visibility::kShown;
  } else {
    if (s.visibility != TerminalState::Visibility::kHidden) out += d.cursorHidden_;
    s.visibility = TerminalState::Visibility::kHidden;
  }
}

void FrameWriter::Move(int row, int column, std::string& out) {
  if (!d.moveInAttributes_ && !IsNormal()) SetNormal(out);
  const std::string* move = &d.Address(row, column);
  if (s.cursorKnown && row == s.row + 1 && !d.nextLine_.empty() && s.lineDrawingKnown &&
      !s.rendition.lineDrawing) {
    // To the next row's start: cr and a line down (never from the last
    // row, so never a scroll), then along the row. Not in the line-drawing
    // set, where some terminals take control characters for glyphs.
    size_t along = column == 1 ? 0 : d.InRowMove(1, column).size();
    if (d.nextLine_.size() + along < move->size() && (column == 1 || along > 0)) {
      out += d.nextLine_;
      if (column > 1) out += d.InRowMove(1, column);
      s.row = row;
      s.column = column;
      return;
    }
  }
  if (s.cursorKnown && s.row == row) {
    const std::string& along = d.InRowMove(s.column, column);
    if (!along.empty() && along.size() < move->size()) move = &along;
    if (column > s.column && OverwriteTo(column, move->size(), out)) {
      s.column = column;
      return;
    }
  }
  out += *move;
  s.row = row;
  s.column = column;
  s.cursorKnown = true;
}

bool FrameWriter::OverwriteTo(int column, size_t limit, std::string& out) const {
  // Sending the unchanged cells between again moves the cursor as well, in
  // fewer bytes, when they are drawn in the attributes already in force.
  if (s.renditionKey < 0) return false;
  size_t size = 0;
  int first = (s.row - 1) * TextScreen::kColumns + s.column - 1;
  int count = column - s.column;
  for (int i = first; i < first + count; ++i) {
    const TextScreen::Cell& cell = s.frame[i];
    size += d.glyphs_[cell.character].size;
    if (size >= limit || RenditionKey(cell) != s.renditionKey) return false;
  }
  for (int i = first; i < first + count; ++i) AppendGlyph(s.frame[i].character, out);
  return true;
}

TerminalState::Rendition FrameWriter::RenditionOf(const TextScreen::Cell& cell) const {
  TerminalState::Rendition rendition;
  rendition.blink = cell.blink;
  rendition.lineDrawing = d.glyphs_[cell.character].lineDrawing;
  switch (d.depth_) {
    case TerminalDescription::ColourDepth::kSixteen:
      rendition.foreground = static_cast<int8_t>(cell.foreground & 15);
      rendition.background = static_cast<int8_t>(cell.background & 15);
      break;
    case TerminalDescription::ColourDepth::kEight:
      rendition.foreground = static_cast<int8_t>(cell.foreground & 7);
      rendition.background = static_cast<int8_t>(cell.background & 7);
      rendition.bold = (cell.foreground & 8) != 0;
      break;
    case TerminalDescription::ColourDepth::kNone:
      rendition.bold = (cell.foreground & 8) != 0;
      rendition.reverse = (cell.background & 7) != 0;
      break;
  }
  return rendition;
}

void FrameWriter::SetRenditionOf(const TextScreen::Cell& cell, std::string& out) {
  int key = RenditionKey(cell);
  if (key == s.renditionKey) return;
  SetRendition(RenditionOf(cell), out);
  s.renditionKey = key;
}

void FrameWriter::SetRendition(const TerminalState::Rendition& wanted, std::string& out) {
  bool haveSgr = !d.renditions_[0].empty();
  bool modesDiffer = !s.modesKnown || wanted.bold != s.rendition.bold ||
                     wanted.blink != s.rendition.blink ||
                     wanted.reverse != s.rendition.reverse;
  bool lineDrawingDiffers =
      !s.lineDrawingKnown || wanted.lineDrawing != s.rendition.lineDrawing;
  if (haveSgr && (modesDiffer || (lineDrawingDiffers && !d.lineDrawingSwitch_))) {
    out += d.renditions_[(wanted.bold ? kModeBold : 0) | (wanted.blink ? kModeBlink : 0) |
                         (wanted.reverse ? kModeReverse : 0) |
                         (wanted.lineDrawing ? kModeLineDrawing : 0)];
    s.rendition.lineDrawing = wanted.lineDrawing;
    s.lineDrawingKnown = true;
    // sgr, like sgr0, gives the colours back to the terminal's own.
    s.coloursKnown = false;
  } else if (modesDiffer) {
    bool turnOff = !s.modesKnown || (s.rendition.bold && !wanted.bold) ||
                   (s.rendition.blink && !wanted.blink) ||
                   (s.rendition.reverse && !wanted.reverse);
    if (turnOff) {
      out += d.attributesOff_;
      s.rendition = TerminalState::Rendition{};
      s.lineDrawingKnown = d.offEndsLineDrawing_;
      s.coloursKnown = false;
    }
    if (wanted.bold && !s.rendition.bold) out += d.bold_;
    if (wanted.blink && !s.rendition.blink) out += d.blink_;
    if (wanted.reverse && !s.rendition.reverse) out += d.reverse_;
  }
  s.rendition.bold = wanted.bold;
  s.rendition.blink = wanted.blink;
  s.rendition.reverse = wanted.reverse;
  s.modesKnown = true;
  if (!s.lineDrawingKnown || wanted.lineDrawing != s.rendition.lineDrawing) {
    out += wanted.lineDrawing ? d.lineDrawingOn_ : d.lineDrawingOff_;
    s.rendition.lineDrawing = wanted.lineDrawing;
    s.lineDrawingKnown = true;
  }
  if (d.depth_ == TerminalDescription::ColourDepth::kNone) return;
  if (!s.coloursKnown || wanted.foreground != s.rendition.foreground) {
    out += d.foregrounds_[wanted.foreground];
  }
  if (!s.coloursKnown || wanted.background != s.rendition.background) {
    out += d.backgrounds_[wanted.background];
  }
  s.rendition.foreground = wanted.foreground;
  s.rendition.background = wanted.background;
  s.coloursKnown = true;
}

bool FrameWriter::IsNormal() const {
  return s.modesKnown && !s.rendition.bold && !s.rendition.blink &&
         !s.rendition.reverse && s.lineDrawingKnown && !s.rendition.lineDrawing &&
         !s.coloursKnown;
}

void FrameWriter::SetNormal(std::string& out) {
  if (IsNormal()) return;
  s.renditionKey = -1;
  out += d.attributesOff_;
  s.rendition.bold = s.rendition.blink = s.rendition.reverse = false;
  s.modesKnown = true;
  s.coloursKnown = false;
  if (!d.offEndsLineDrawing_) {
    if (!s.lineDrawingKnown || s.rendition.lineDrawing) out += d.lineDrawingOff_;
  }
  s.rendition.lineDrawing = false;
  s.lineDrawingKnown = true;
}

}  // namespace sgpt
