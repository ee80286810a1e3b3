/*
 * Turns a text screen into the bytes that bring a terminal from what it shows to what is wanted,
 * in as few of them as it can find. Paint compares the screen with frame_, the cells last drawn,
 * and appends moves, renditions and glyphs to the caller's string. Other members record the
 * terminal's cursor, modes, colours and character set, each with a way to say that it is not
 * known; a step that loses track must say so, or later output builds on a wrong state. Curses only
 * looks up capabilities and fills in their parameters.
 */
#include "platform/terminal_painter_ncurses.h"

#include <curses.h>

#include <algorithm>
#include <cstring>
#include <span>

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
  // A capability the terminal lacks is an empty string and stays one, so callers test for empty.
  if (capability.empty()) return {};
  // tiparm's result lies in a buffer that its next call may reuse, so it is copied into a string
  // at once.
  const char* filled = tiparm(capability.c_str(), first, second);
  return filled != nullptr ? filled : "";
}

std::string FormatRendition(const std::string& sgr, int modes) {
  // sgr's nine parameters: standout, underline, reverse, blink, dim, bold,
  // invisible, protected, line drawing.
  const char* filled =
      tiparm(sgr.c_str(), 0, 0, (modes & kModeReverse) != 0, (modes & kModeBlink) != 0, 0,
             (modes & kModeBold) != 0, 0, 0, (modes & kModeLineDrawing) != 0);
  return filled != nullptr ? filled : "";
}

// The terminfo colour of a PC colour's low three bits: the PC counts blue,
// green, red from bit 0, terminfo's setaf red, green, blue.
int TerminfoColour(int pc) {
  // Bits 0 and 2 change places and bit 1 stays: 1 becomes 4, and 6 becomes 3. The bright bit is
  // dropped here and added again by the caller.
  int low = pc & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

}  // namespace

// Terminfo writes delays into its strings, such as $<5>, for tputs to act on. These strings are
// appended to the output as they are, so a delay left in would show as text. Only digits, '.', '*'
// and '/' make a delay; "$<a>" is kept.
std::string WithoutPadding(std::string_view capability) {
  std::string result;
  result.reserve(capability.size());
  for (size_t i = 0; i < capability.size(); ++i) {
    if (capability[i] == '$' && i + 1 < capability.size() && capability[i + 1] == '<') {
      size_t end = capability.find('>', i + 2);
      if (end != std::string_view::npos &&
          std::all_of(capability.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                      capability.begin() + static_cast<std::ptrdiff_t>(end), [](char c) {
                        return (c >= '0' && c <= '9') || c == '.' || c == '*' || c == '/';
                      })) {
        // The loop's own step then passes the '>'.
        i = end;
        continue;
      }
    }
    result += capability[i];
  }
  return result;
}

// Curses must have set up its current terminal, by setupterm or initscr, before this is called.
TerminalCapabilities TerminalCapabilities::OfCurrentTerminal() {
  auto text = [](const char* name) -> std::string {
    const char* value = tigetstr(name);
    // tigetstr answers null for a string the terminal lacks and -1 for a name that is no string
    // capability; both become empty.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return WithoutPadding(value);
  };
  auto flag = [](const char* name) { return tigetflag(name) > 0; };
  TerminalCapabilities capabilities;
  capabilities.cursorAddress = text("cup");
  capabilities.columnAddress = text("hpa");
  capabilities.cursorRight = text("cuf");
  capabilities.carriageReturn = text("cr");
  capabilities.cursorDown = text("cud1");
  capabilities.clearScreen = text("clear");
  capabilities.clearToEnd = text("el");
  capabilities.setAttributes = text("sgr");
  capabilities.attributesOff = text("sgr0");
  capabilities.bold = text("bold");
  capabilities.blink = text("blink");
  capabilities.reverse = text("rev");
  capabilities.lineDrawingOn = text("smacs");
  capabilities.lineDrawingOff = text("rmacs");
  capabilities.setForeground = text("setaf");
  capabilities.setBackground = text("setab");
  // Both strings are taken from one pair, since setf and setb count the colours in the PC's order
  // and setaf and setab do not. With one from each, pcColourOrder would be wrong for the other.
  if (capabilities.setForeground.empty() || capabilities.setBackground.empty()) {
    capabilities.setForeground = text("setf");
    capabilities.setBackground = text("setb");
    capabilities.pcColourOrder = true;
  }
  capabilities.defaultColours = text("op");
  capabilities.cursorHidden = text("civis");
  capabilities.cursorShown = text("cnorm");
  capabilities.autoMarginOff = text("rmam");
  capabilities.autoMarginOn = text("smam");
  capabilities.insertModeOn = text("smir");
  capabilities.insertModeOff = text("rmir");
  capabilities.insertCharacter = text("ich1");
  capabilities.insertCharacters = text("ich");
  // tigetnum answers with a negative number when there is no value.
  capabilities.colours = std::max(tigetnum("colors"), 0);
  capabilities.autoMargin = flag("am");
  capabilities.moveInAttributes = flag("msgr");
  capabilities.backColourErase = flag("bce");
  return capabilities;
}

// Works out once whatever does not depend on the screen: the renditions, the glyphs' bytes and the
// colour strings. Drawing a cell is then mostly a matter of looking these up.
TerminalPainter::TerminalPainter(const TerminalCapabilities& capabilities,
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
  // Of use only with both parts; left empty, it keeps Move from going this way.
  if (!capabilities.carriageReturn.empty() && !capabilities.cursorDown.empty()) {
    nextLine_ = capabilities.carriageReturn + capabilities.cursorDown;
  }
  insertCharacter_ = !capabilities.insertCharacter.empty()
                         ? capabilities.insertCharacter
                         : Format(capabilities.insertCharacters, 1);
  if (!capabilities.setAttributes.empty()) {
    // The four kMode bits make sixteen combinations, and their sum is the index SetRendition uses.
    for (int modes = 0; modes < 16; ++modes) {
      renditions_[modes] = FormatRendition(capabilities.setAttributes, modes);
    }
  }
  lineDrawingSwitch_ = !lineDrawingOn_.empty() && !lineDrawingOff_.empty();
  // With no switch there is nothing to end, so sgr0 counts as enough. Otherwise sgr0 is searched
  // for the switch-off string, and where it is missing SetNormal and Release send that themselves.
  offEndsLineDrawing_ =
      !lineDrawingSwitch_ || attributesOff_.find(lineDrawingOff_) != std::string::npos;
  // Without a way to switch the line-drawing set on, those glyphs go plain.
  bool lineDrawing = lineDrawingSwitch_ || !renditions_[0].empty();
  for (int byte = 0; byte < 256; ++byte) {
    const TerminalGlyph& given = glyphs[byte];
    Glyph& glyph = glyphs_[byte];
    // A glyph that is missing or too long for the fixed array becomes a question mark. It also
    // loses its line drawing, as the same byte would be another glyph in that set.
    bool fits = !given.text.empty() && given.text.size() <= glyph.bytes.size();
    std::string_view text = fits ? std::string_view(given.text) : std::string_view("?");
    std::copy(text.begin(), text.end(), glyph.bytes.begin());
    glyph.size = static_cast<uint8_t>(text.size());
    glyph.lineDrawing = fits && given.lineDrawing && lineDrawing;
    // Blank means that el can stand in for the glyph, which holds for any byte drawn as a plain
    // space.
    glyph.blank = text == " " && !glyph.lineDrawing;
  }
  if (capabilities.colours >= 8 && !capabilities.setForeground.empty() &&
      !capabilities.setBackground.empty()) {
    depth_ = capabilities.colours >= 16 ? ColourDepth::kSixteen : ColourDepth::kEight;
    for (int pc = 0; pc < 16; ++pc) {
      // PC colour 12 is terminfo's 9 with sixteen colours: 4 turns into 1, and the 8 is added
      // back. With eight colours it is sent as 1, and RenditionOf makes up for the brightness with
      // bold.
      int shown = depth_ == ColourDepth::kSixteen ? pc : pc & 7;
      int colour =
          capabilities.pcColourOrder ? shown : TerminfoColour(shown) + (shown & 8);
      foregrounds_[pc] = Format(capabilities.setForeground, colour);
      backgrounds_[pc] = Format(capabilities.setBackground, colour);
    }
  }
}

// Appends to `out` what changed since the last frame. The cursor is noted before drawing because
// PlaceCursor reads it from these members, which also lets Redraw put it back without a screen.
void TerminalPainter::Paint(const TextScreen& screen, int rows, int columns,
                            std::string& out) {
  frameRow_ = screen.row();
  frameColumn_ = screen.column();
  frameCursorVisible_ = screen.cursorVisible();
  Draw(&screen, rows, columns, out);
}

void TerminalPainter::Redraw(int rows, int columns, std::string& out) {
  // The clear fills with the attributes in force on some terminals.
  SetNormal(out);
  out += clearScreen_;
  cursorKnown_ = false;
  frameShown_ = false;
  // With no screen given, Draw takes frame_ itself as the wanted cells and sends them all again.
  Draw(nullptr, rows, columns, out);
}

// Gives the terminal back with its own colours, attributes, character set and a visible cursor,
// and then forgets its state, so the next Paint draws everything.
void TerminalPainter::Release(std::string& out) {
  if (depth_ != ColourDepth::kNone) out += defaultColours_;
  out += attributesOff_;
  if (!offEndsLineDrawing_) out += lineDrawingOff_;
  if (visibility_ != Visibility::kShown) out += cursorShown_;
  Forget();
}

// Marks the terminal's state as not known, so that the next drawing sends each part of it
// outright. The cells in frame_ are kept, as Redraw can still draw from them.
void TerminalPainter::Forget() {
  frameShown_ = false;
  cursorKnown_ = false;
  modesKnown_ = false;
  lineDrawingKnown_ = false;
  coloursKnown_ = false;
  renditionKey_ = -1;
  visibility_ = Visibility::kUnknown;
}

void TerminalPainter::Draw(const TextScreen* screen, int rows, int columns,
                           std::string& out) {
  // Taken before the rows are drawn. While frame_ is not known to be on the terminal, equal cells
  // prove nothing and no row may be skipped.
  bool everything = !frameShown_;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    TextScreen::Cell* shown = &frame_[(row - 1) * TextScreen::kColumns];
    if (screen == nullptr) {
      if (row <= rows) DrawRow(row, shown, true, rows, columns, out);
      continue;
    }
    std::span<const TextScreen::Cell, TextScreen::kColumns> cells = screen->RowCells(row);
    if (!everything && std::memcmp(shown, cells.data(), kRowBytes) == 0) continue;
    // A row the terminal has no room for is still stored, so that Redraw can show it once the
    // terminal has grown.
    if (row > rows) {
      std::copy(cells.begin(), cells.end(), shown);
    } else {
      DrawRow(row, cells.data(), everything, rows, columns, out);
    }
  }
  frameShown_ = true;
  // The cursor is placed while the last cell's rendition is in force, because OverwriteTo needs
  // one to compare with. The frame then ends in normal attributes.
  PlaceCursor(rows, columns, out);
  SetNormal(out);
}

// Goes along the row from the left and deals with each changed cell in one of four ways: el for a
// blank end of the row, a mere store beyond the terminal's edge, DrawCell, or a run of glyphs.
// `wanted` may be the row in frame_ itself, as it is in a Redraw.
void TerminalPainter::DrawRow(int row, const TextScreen::Cell* wanted, bool everything,
                              int rows, int columns, std::string& out) {
  TextScreen::Cell* shown = &frame_[(row - 1) * TextScreen::kColumns];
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
    // el has to save bytes: one of three bytes is sent for four columns or more, while three
    // blanks go out as spaces.
    if (column >= blankFrom &&
        lastColumn - column + 1 > static_cast<int>(clearToEnd_.size())) {
      MoveTo(row, column, out);
      SetRenditionOf(cell, out);
      // el leaves the cursor where it is, so row_ and column_ stay right.
      out += clearToEnd_;
      // In a Redraw both are the same cells, and std::copy may not be given a destination inside
      // its source.
      if (wanted != shown) {
        std::copy(wanted + column - 1, wanted + TextScreen::kColumns, shown + column - 1);
      }
      return;
    }
    // Stored before anything is sent, because DrawCell reads the cell from frame_.
    shown[column - 1] = cell;
    if (column > lastColumn) {
      ++column;
      continue;
    }
    // A run needs the cursor exactly here and the rendition already in force. DrawCell sees to
    // both for the first cell, so the cells after it can go as a run.
    if (!cursorKnown_ || row_ != row || column_ != column || column >= columns ||
        RenditionKey(cell) != renditionKey_) {
      DrawCell(row, column, rows, columns, out);
      ++column;
      continue;
    }
    // The common case, kept tight: a run of changed cells in the rendition
    // in force, up to the terminal's last column (which DrawCell handles)
    // or the blanks el may clear.
    int last = std::min({lastColumn, columns - 1, blankFrom - 1});
    int key = renditionKey_;
    // Each copy takes the glyph's whole fixed array, while `size` grows only by the bytes that
    // count; the next glyph overwrites the surplus. There must be room for a full array in every
    // column.
    std::array<char, 4 * TextScreen::kColumns> run;
    size_t size = 0;
    for (;;) {
      const Glyph& glyph = glyphs_[cell.character];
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
        // The run ends on the unchanged cell. The outer loop passes over it and its like, and the
        // next changed cell brings its own move.
        if (next == 0) break;
        for (; column < next; ++column) {
          const Glyph& same = glyphs_[wanted[column - 1].character];
          std::memcpy(run.data() + size, same.bytes.data(), same.bytes.size());
          size += same.size;
        }
        // UnchangedStretchEnd returns only a changed cell in the same rendition within the run's
        // limit, so the loop takes it without testing again.
        cell = wanted[column - 1];
      }
    }
    out.append(run.data(), size);
    // The run stopped before the terminal's last column, so the cursor stands on a real column and
    // its place is certain.
    column_ = column;
  }
}

// Returns the column of the next changed cell when sending the unchanged ones again is shorter
// than a move, and 0 otherwise. Two cells of one byte each against a move of four bytes are sent
// again.
int TerminalPainter::UnchangedStretchEnd(int row, int column, int last,
                                         const TextScreen::Cell* wanted, int key) {
  // Moving in attributes other than the normal ones would first reset them.
  if (!moveInAttributes_) return 0;
  const TextScreen::Cell* shown = &frame_[(row - 1) * TextScreen::kColumns];
  size_t size = 0;
  int next = column;
  while (next <= last && wanted[next - 1] == shown[next - 1]) {
    if (RenditionKey(wanted[next - 1]) != key) return 0;
    size += glyphs_[wanted[next - 1].character].size;
    if (size >= kLongestMove) return 0;
    ++next;
  }
  // Unchanged up to the end of the run's reach means that nothing needs sending; another rendition
  // there is left to DrawCell.
  if (next > last || RenditionKey(wanted[next - 1]) != key) return 0;
  size_t limit = Address(row, next).size();
  const std::string& along = InRowMove(column, next);
  if (!along.empty()) limit = std::min(limit, along.size());
  // As in OverwriteTo, a tie goes to the move.
  return size < limit ? next : 0;
}

int TerminalPainter::BlankRunStart(const TextScreen::Cell* cells, int lastColumn) const {
  // The blanks at the end of the row, if el draws them: in their own
  // background where the terminal erases with the one in force, otherwise
  // only in the terminal's normal attributes.
  int none = TextScreen::kColumns + 1;
  if (clearToEnd_.empty() || lastColumn < 1) return none;
  const TextScreen::Cell& last = cells[lastColumn - 1];
  if (!glyphs_[last.character].blank) return none;
  Rendition rendition = RenditionOf(last);
  // Erasing does not draw in reverse. Without back colour erase it leaves the terminal's own
  // background, which need not look like any of the PC's.
  if (rendition.reverse || (!backColourErase_ && depth_ != ColourDepth::kNone)) {
    return none;
  }
  int key = RenditionKey(last);
  int start = lastColumn;
  // One el draws in one rendition, so the first blank with a different key ends the stretch.
  while (start > 1 && glyphs_[cells[start - 2].character].blank &&
         RenditionKey(cells[start - 2]) == key) {
    --start;
  }
  return start;
}

void TerminalPainter::DrawCell(int row, int column, int rows, int columns,
                               std::string& out) {
  // A character in the last cell can scroll the whole screen where the margin wraps.
  if (row == rows && column == columns && autoMargin_) {
    DrawLowerRight(row, column, out);
    return;
  }
  const TextScreen::Cell& cell = frame_[(row - 1) * TextScreen::kColumns + column - 1];
  MoveTo(row, column, out);
  SetRenditionOf(cell, out);
  AppendGlyph(cell.character, out);
  if (column < columns) {
    column_ = column + 1;
  } else if (!autoMargin_) {
    column_ = columns;  // held at the margin
  } else {
    // Where the cursor is after the last column differs between terminals
    // (at once on the next row, or waiting at the margin for the next
    // character), and emulators tend to wait whatever the terminal type
    // says; the next move is an absolute one.
    cursorKnown_ = false;
  }
}

// Fills the bottom right corner without a scroll: with the margin's wrapping switched off for one
// character, or else by pushing the character in from the left.
void TerminalPainter::DrawLowerRight(int row, int column, std::string& out) {
  int index = (row - 1) * TextScreen::kColumns + column - 1;
  const TextScreen::Cell& cell = frame_[index];
  // Both strings are needed; with only the first, wrapping would stay off afterwards.
  if (!autoMarginOff_.empty() && !autoMarginOn_.empty()) {
    MoveTo(row, column, out);
    SetRenditionOf(cell, out);
    out += autoMarginOff_;
    AppendGlyph(cell.character, out);
    out += autoMarginOn_;
    cursorKnown_ = false;
    return;
  }
  bool insertMode = !insertModeOn_.empty() && !insertModeOff_.empty();
  // With no way to do it, or no cell to the left, nothing is sent for the corner.
  if (column < 2 || (!insertMode && insertCharacter_.empty())) return;
  // The corner goes one column to the left, and the cell that belongs there
  // is inserted before it, pushing it into the corner.
  const TextScreen::Cell& left = frame_[index - 1];
  // For A in column 79 and B in column 80: B is printed in 79, the cursor goes back to 79, and A
  // is inserted there, which moves B to 80.
  MoveTo(row, column - 1, out);
  SetRenditionOf(cell, out);
  AppendGlyph(cell.character, out);
  // Noted before going back, so that the move starts from where the cursor now is.
  column_ = column;
  MoveTo(row, column - 1, out);
  SetRenditionOf(left, out);
  if (insertMode) {
    out += insertModeOn_;
    AppendGlyph(left.character, out);
    out += insertModeOff_;
  } else {
    // Here the terminal opens a gap at the cursor first, and the glyph then fills it; insert mode
    // makes the room as the glyph arrives.
    out += insertCharacter_;
    AppendGlyph(left.character, out);
  }
  cursorKnown_ = false;
}

// A cursor outside the terminal is hidden, since it would otherwise be seen in a wrong place.
// Showing and hiding are sent only when they change something.
void TerminalPainter::PlaceCursor(int rows, int columns, std::string& out) {
  if (frameCursorVisible_ && frameRow_ <= rows && frameColumn_ <= columns) {
    MoveTo(frameRow_, frameColumn_, out);
    if (visibility_ != Visibility::kShown) out += cursorShown_;
    visibility_ = Visibility::kShown;
  } else {
    if (visibility_ != Visibility::kHidden) out += cursorHidden_;
    visibility_ = Visibility::kHidden;
  }
}

// Starts from the absolute address, which works from anywhere, and gives it up only for something
// strictly shorter. The shorter ways start from the present position and so need cursorKnown_.
void TerminalPainter::Move(int row, int column, std::string& out) {
  // Some terminals cannot move properly in other attributes. The reset drops the rendition in
  // force, so callers move first and set the rendition afterwards.
  if (!moveInAttributes_ && !IsNormal()) SetNormal(out);
  const std::string* move = &Address(row, column);
  if (cursorKnown_ && row == row_ + 1 && !nextLine_.empty() && lineDrawingKnown_ &&
      !rendition_.lineDrawing) {
    // To the next row's start: cr and a line down (never from the last
    // row, so never a scroll), then along the row. Not in the line-drawing
    // set, where some terminals take control characters for glyphs.
    size_t along = column == 1 ? 0 : InRowMove(1, column).size();
    // A length of 0 along the row means that no such move exists, which matters only when the
    // target is not column 1. CR and LF take two bytes against six for ESC [5;1H.
    if (nextLine_.size() + along < move->size() && (column == 1 || along > 0)) {
      out += nextLine_;
      if (column > 1) out += InRowMove(1, column);
      row_ = row;
      column_ = column;
      return;
    }
  }
  if (cursorKnown_ && row_ == row) {
    const std::string& along = InRowMove(column_, column);
    if (!along.empty() && along.size() < move->size()) move = &along;
    // OverwriteTo has then already appended the cells, so no move may follow.
    if (column > column_ && OverwriteTo(column, move->size(), out)) {
      column_ = column;
      return;
    }
  }
  out += *move;
  row_ = row;
  column_ = column;
  cursorKnown_ = true;
}

// The strings are made on first use and kept. The result refers to a member, even when it is
// empty, and so stays valid after the call.
const std::string& TerminalPainter::InRowMove(int from, int to) {
  // hpa, or cuf when going right; empty when the terminal has neither.
  const std::string* best = &none_;
  if (!columnAddress_.empty()) {
    std::string& across = columnAddresses_[to - 1];
    // Terminfo counts columns from 0, the painter from 1.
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

// Keeps one string for each place on the screen, filled in when first asked for.
const std::string& TerminalPainter::Address(int row, int column) {
  std::string& address = addresses_[(row - 1) * TextScreen::kColumns + column - 1];
  if (address.empty()) address = Format(cursorAddress_, row - 1, column - 1);
  return address;
}

// Relies on frame_ being what the terminal shows between the cursor and the target. DrawRow works
// from the left, so those cells are already done.
bool TerminalPainter::OverwriteTo(int column, size_t limit, std::string& out) const {
  // Sending the unchanged cells between again moves the cursor as well, in
  // fewer bytes, when they are drawn in the attributes already in force.
  if (renditionKey_ < 0) return false;
  size_t size = 0;
  int first = (row_ - 1) * TextScreen::kColumns + column_ - 1;
  int count = column - column_;
  for (int i = first; i < first + count; ++i) {
    const TextScreen::Cell& cell = frame_[i];
    size += glyphs_[cell.character].size;
    if (size >= limit || RenditionKey(cell) != renditionKey_) return false;
  }
  // Sent only once the whole stretch has passed, so a false leaves `out` as it was and Move can
  // still choose another way.
  for (int i = first; i < first + count; ++i) AppendGlyph(frame_[i].character, out);
  return true;
}

// Reduces a cell to what the terminal can show, so cells that differ only in what is lost can
// share a rendition.
TerminalPainter::Rendition TerminalPainter::RenditionOf(
    const TextScreen::Cell& cell) const {
  Rendition rendition;
  rendition.blink = cell.blink;
  rendition.lineDrawing = glyphs_[cell.character].lineDrawing;
  switch (depth_) {
    case ColourDepth::kSixteen:
      rendition.foreground = static_cast<int8_t>(cell.foreground & 15);
      rendition.background = static_cast<int8_t>(cell.background & 15);
      break;
    case ColourDepth::kEight:
      rendition.foreground = static_cast<int8_t>(cell.foreground & 7);
      rendition.background = static_cast<int8_t>(cell.background & 7);
      // Bold stands in for a bright foreground, while a bright background loses its brightness: 12
      // on 9 becomes bold 4 on 1.
      rendition.bold = (cell.foreground & 8) != 0;
      break;
    case ColourDepth::kNone:
      rendition.bold = (cell.foreground & 8) != 0;
      // Without colours, any background but black or its bright form is shown as reverse.
      rendition.reverse = (cell.background & 7) != 0;
      break;
  }
  return rendition;
}

void TerminalPainter::SetRenditionOf(const TextScreen::Cell& cell, std::string& out) {
  int key = RenditionKey(cell);
  // The key stands for the whole rendition, so most cells are settled by comparing one number.
  if (key == renditionKey_) return;
  SetRendition(RenditionOf(cell), out);
  renditionKey_ = key;
}

// Sends only what differs from the state in force. Modes come first, then line drawing, then
// colours, because setting modes can undo the other two.
void TerminalPainter::SetRendition(const Rendition& wanted, std::string& out) {
  bool haveSgr = !renditions_[0].empty();
  bool modesDiffer = !modesKnown_ || wanted.bold != rendition_.bold ||
                     wanted.blink != rendition_.blink ||
                     wanted.reverse != rendition_.reverse;
  bool lineDrawingDiffers =
      !lineDrawingKnown_ || wanted.lineDrawing != rendition_.lineDrawing;
  // sgr sets the modes and line drawing together, so it is also used for line drawing alone where
  // the terminal has no switch for that.
  if (haveSgr && (modesDiffer || (lineDrawingDiffers && !lineDrawingSwitch_))) {
    out += renditions_[(wanted.bold ? kModeBold : 0) | (wanted.blink ? kModeBlink : 0) |
                       (wanted.reverse ? kModeReverse : 0) |
                       (wanted.lineDrawing ? kModeLineDrawing : 0)];
    rendition_.lineDrawing = wanted.lineDrawing;
    lineDrawingKnown_ = true;
    // sgr, like sgr0, gives the colours back to the terminal's own.
    coloursKnown_ = false;
  } else if (modesDiffer) {
    // Single modes can be switched on but not off. Going from bold and blink to blink alone takes
    // sgr0 and then blink again.
    bool turnOff = !modesKnown_ || (rendition_.bold && !wanted.bold) ||
                   (rendition_.blink && !wanted.blink) ||
                   (rendition_.reverse && !wanted.reverse);
    if (turnOff) {
      out += attributesOff_;
      rendition_ = Rendition{};
      // If sgr0 does not end line drawing, its state counts as unknown, and the switch below is
      // sent in any case.
      lineDrawingKnown_ = offEndsLineDrawing_;
      coloursKnown_ = false;
    }
    if (wanted.bold && !rendition_.bold) out += bold_;
    if (wanted.blink && !rendition_.blink) out += blink_;
    if (wanted.reverse && !rendition_.reverse) out += reverse_;
  }
  rendition_.bold = wanted.bold;
  rendition_.blink = wanted.blink;
  rendition_.reverse = wanted.reverse;
  modesKnown_ = true;
  if (!lineDrawingKnown_ || wanted.lineDrawing != rendition_.lineDrawing) {
    out += wanted.lineDrawing ? lineDrawingOn_ : lineDrawingOff_;
    rendition_.lineDrawing = wanted.lineDrawing;
    lineDrawingKnown_ = true;
  }
  if (depth_ == ColourDepth::kNone) return;
  // When the colours are not known, the stored numbers say nothing about the terminal, so both are
  // sent.
  if (!coloursKnown_ || wanted.foreground != rendition_.foreground) {
    out += foregrounds_[wanted.foreground];
  }
  if (!coloursKnown_ || wanted.background != rendition_.background) {
    out += backgrounds_[wanted.background];
  }
  rendition_.foreground = wanted.foreground;
  rendition_.background = wanted.background;
  coloursKnown_ = true;
}

// coloursKnown_ being off stands for the terminal's own colours here: SetRendition turns it on as
// soon as it sets the PC's.
bool TerminalPainter::IsNormal() const {
  return modesKnown_ && !rendition_.bold && !rendition_.blink && !rendition_.reverse &&
         lineDrawingKnown_ && !rendition_.lineDrawing && !coloursKnown_;
}

void TerminalPainter::SetNormal(std::string& out) {
  if (IsNormal()) return;
  // Without this, the next cell with the old key would be taken to need no change and would be
  // drawn in normal attributes.
  renditionKey_ = -1;
  out += attributesOff_;
  rendition_.bold = rendition_.blink = rendition_.reverse = false;
  modesKnown_ = true;
  coloursKnown_ = false;
  if (!offEndsLineDrawing_) {
    // An unknown state is treated as line drawing being on, since text sent in that set would come
    // out as other glyphs.
    if (!lineDrawingKnown_ || rendition_.lineDrawing) out += lineDrawingOff_;
  }
  rendition_.lineDrawing = false;
  lineDrawingKnown_ = true;
}

}  // namespace sgpt
