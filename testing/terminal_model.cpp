/*
 * Models enough of a terminal to check what was sent to it. Feed splits the bytes into control
 * bytes, escape sequences and characters, and these move the cursor, switch modes, change the pen
 * or fill cells; what the model does not know is gathered in unknown_. The capability functions
 * give the strings of several kinds of terminal. After the bytes have been fed,
 * DifferenceFromScreen compares the model with a TextScreen, given the same capabilities and
 * glyphs, and returns the first mismatch as text, or an empty string when there is none.
 */
#include "testing/terminal_model.h"

#include <algorithm>
#include <cstdlib>

namespace sgpt {

namespace {

constexpr char kEsc = '\x1b';

// Bytes in a UTF-8 sequence that starts with `lead`.
size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A continuation byte such as 0x82 ends up here, and Feed records it as unknown instead of
  // waiting for more bytes.
  return 1;
}

// Reads a missing number as 0 and gives at least one value, so Csi may take values[0] unchecked:
// "1;;5" gives 1, 0, 5 and an empty string gives 0.
std::vector<int> Numbers(std::string_view parameters) {
  std::vector<int> values;
  std::string current;
  for (char c : parameters) {
    if (c == ';') {
      values.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
      current.clear();
    } else {
      current += c;
    }
  }
  values.push_back(current.empty() ? 0 : std::atoi(current.c_str()));
  return values;
}

// Swaps the red and blue bits, since the PC has blue in bit 0 and terminals have red there: PC red
// 4 becomes 1, brown 6 becomes 3. Bit 3, the brightness, is dropped, and callers deal with it
// themselves.
int TerminfoColour(int pc) {
  int low = pc & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

}  // namespace

TerminalModel::TerminalModel(int rows, int columns, bool backColourErase)
    : rows_(rows),
      columns_(columns),
      backColourErase_(backColourErase),
      cells_(static_cast<size_t>(rows * columns)) {}

bool TerminalModel::InNormalState() const {
  return pen_.foreground < 0 && pen_.background < 0 && !pen_.bold && !pen_.blink &&
         !pen_.reverse && !shiftedOut_ && !g0LineDrawing_ && !insertMode_ && autoMargin_;
}

void TerminalModel::Feed(std::string_view bytes) {
  for (char byte : bytes) {
    // An unfinished sequence stays in pending_ between calls, so the bytes may be fed in pieces
    // cut at any point.
    if (!pending_.empty()) {
      pending_ += byte;
      if (pending_[0] == kEsc) {
        // ESC ( x, or ESC [ parameters final.
        if (pending_.size() == 2 && pending_[1] != '[' && pending_[1] != '(') {
          unknown_.push_back(pending_);
          pending_.clear();
        } else if (pending_[1] == '(' && pending_.size() == 3) {
          Escape(pending_);
          pending_.clear();
        } else if (pending_[1] == '[' && pending_.size() > 2 && byte >= 0x40 &&
                   byte <= 0x7E) {
          // Cuts off the two opening bytes and the final one: ESC [1;31m passes "1;31" and 'm'.
          // The size test above keeps the '[' itself, which lies in the range of final bytes, from
          // ending the sequence.
          Csi(std::string_view(pending_).substr(2, pending_.size() - 3), byte);
          pending_.clear();
        }
      } else if (pending_.size() == Utf8Length(static_cast<unsigned char>(pending_[0]))) {
        Put(pending_);
        pending_.clear();
      }
      continue;
    }
    unsigned char c = static_cast<unsigned char>(byte);
    if (byte == kEsc || c >= 0x80) {
      pending_ = std::string(1, byte);
      if (c >= 0x80 && Utf8Length(c) == 1) {
        unknown_.push_back(pending_);
        pending_.clear();
      }
    } else if (c < 0x20 || c == 0x7F) {
      Control(byte);
    } else {
      Put(std::string(1, byte));
    }
  }
}

void TerminalModel::Control(char byte) {
  switch (byte) {
    case '\r':
      // After the last column has been filled this also cancels the waiting wrap, so the cursor
      // returns to the start of the same row, not the next.
      column_ = 0;
      pendingWrap_ = false;
      break;
    case '\n':
    case '\f':  // as xterm and its kin take it: no clear
      // Moves down only; the column stays, so a new line needs a carriage return as well.
      LineFeed();
      break;
    case '\b':
      if (column_ > 0) --column_;
      pendingWrap_ = false;
      break;
    case '\a':
      break;
    case '\x0e':
      shiftedOut_ = true;
      break;
    case '\x0f':
      shiftedOut_ = false;
      break;
    default:
      unknown_.push_back(std::string(1, byte));
  }
}

void TerminalModel::Escape(std::string_view sequence) {
  // Feed passes exactly three bytes, so index 2 exists. This switch is kept apart from the shift
  // bytes in Control, and Put draws lines when either is on.
  if (sequence[2] == '0') {
    g0LineDrawing_ = true;
  } else if (sequence[2] == 'B') {
    g0LineDrawing_ = false;
  } else {
    unknown_.emplace_back(sequence);
  }
}

void TerminalModel::Csi(std::string_view parameters, char final) {
  const bool isPrivate = !parameters.empty() && parameters[0] == '?';
  if (isPrivate) parameters.remove_prefix(1);
  std::vector<int> values = Numbers(parameters);
  const int first = values[0];
  // For the moves and inserts a missing number or 0 means 1.
  const int count = std::max(first, 1);
  if (isPrivate && (final == 'h' || final == 'l')) {
    // One sequence may set several modes. Mode 12 is accepted without effect because the xterm
    // string that shows the cursor sends it.
    for (int mode : values) {
      if (mode == 25) {
        cursorVisible_ = final == 'h';
      } else if (mode == 7) {
        autoMargin_ = final == 'h';
      } else if (mode != 12) {
        unknown_.push_back("CSI ?" + std::to_string(mode) + final);
      }
    }
    return;
  }
  switch (final) {
    case 'H': {
      // Positions arrive counted from 1 and are stored from 0; missing ones mean 1 and large ones
      // stop at the edge. On 24 rows, ESC [30;5H gives row_ 23 and column_ 4.
      int row = !values.empty() && values[0] > 0 ? values[0] : 1;
      int column = values.size() > 1 && values[1] > 0 ? values[1] : 1;
      row_ = std::min(row, rows_) - 1;
      column_ = std::min(column, columns_) - 1;
      pendingWrap_ = false;
      break;
    }
    case 'G':
      column_ = std::min(count, columns_) - 1;
      pendingWrap_ = false;
      break;
    case 'C':
      column_ = std::min(column_ + count, columns_ - 1);
      pendingWrap_ = false;
      break;
    case 'K':
      // Another form is recorded as unknown but still erases from the cursor to the end of the
      // row.
      if (first != 0) unknown_.push_back("CSI " + std::to_string(first) + "K");
      for (int column = column_; column < columns_; ++column)
        cells_[static_cast<size_t>(row_ * columns_ + column)] = Blank();
      break;
    case 'J': {
      // Form 2 clears the whole screen but leaves the cursor where it is, which is why the
      // clearing strings below home it first.
      int from = first == 2 ? 0 : row_ * columns_ + column_;
      if (first != 0 && first != 2)
        unknown_.push_back("CSI " + std::to_string(first) + "J");
      for (int i = from; i < rows_ * columns_; ++i)
        cells_[static_cast<size_t>(i)] = Blank();
      break;
    }
    case 'm':
      Sgr(values);
      break;
    case 'h':
    case 'l':
      if (first == 4) {
        insertMode_ = final == 'h';
      } else {
        unknown_.push_back("CSI " + std::string(parameters) + final);
      }
      break;
    case '@': {
      auto rowStart = cells_.begin() + row_ * columns_;
      // The shift stops at the row's end: with 80 columns, column_ 77 and a count of 5 it is 3, so
      // nothing is moved and the last three cells become blank.
      int shift = std::min(count, columns_ - column_);
      // The ranges overlap and the target lies to the right, so the cells must be moved from the
      // back.
      std::move_backward(rowStart + column_, rowStart + columns_ - shift,
                         rowStart + columns_);
      std::fill(rowStart + column_, rowStart + column_ + shift, Blank());
      break;
    }
    default:
      unknown_.push_back("CSI " + std::string(parameters) + final);
  }
}

void TerminalModel::Sgr(const std::vector<int>& values) {
  for (int value : values) {
    if (value == 0) {
      // A sequence with no numbers comes here too, since Numbers reads it as 0. It resets colours
      // along with the other attributes.
      pen_ = Cell{};
    } else if (value == 1) {
      pen_.bold = true;
    } else if (value == 5) {
      pen_.blink = true;
    } else if (value == 7) {
      pen_.reverse = true;
    } else if (value >= 30 && value <= 37) {
      pen_.foreground = value - 30;
    } else if (value >= 40 && value <= 47) {
      pen_.background = value - 40;
    } else if (value >= 90 && value <= 97) {
      // Bright colours are 8 to 15, so 94 gives 12. Bold stays a separate attribute and does not
      // change the colour number.
      pen_.foreground = value - 90 + 8;
    } else if (value >= 100 && value <= 107) {
      pen_.background = value - 100 + 8;
    } else if (value == 39) {
      pen_.foreground = -1;
    } else if (value == 49) {
      pen_.background = -1;
    } else {
      unknown_.push_back("SGR " + std::to_string(value));
    }
  }
}

void TerminalModel::Put(std::string text) {
  // Filling the last column leaves the cursor there, and only the next character wraps. So writing
  // the bottom right cell does not scroll by itself.
  if (pendingWrap_) {
    column_ = 0;
    LineFeed();
  }
  Cell cell = pen_;
  cell.text = std::move(text);
  cell.lineDrawing = shiftedOut_ || g0LineDrawing_;
  auto rowStart = cells_.begin() + row_ * columns_;
  if (insertMode_) {
    // In insert mode the rest of the row moves right by one and its last cell is lost.
    std::move_backward(rowStart + column_, rowStart + columns_ - 1, rowStart + columns_);
  }
  rowStart[column_] = cell;
  if (column_ < columns_ - 1) {
    ++column_;
  } else if (autoMargin_) {
    // With the automatic margin off no wrap is noted, and the next character overwrites the last
    // column.
    pendingWrap_ = true;
  }
}

void TerminalModel::LineFeed() {
  pendingWrap_ = false;
  if (row_ < rows_ - 1) {
    ++row_;
    return;
  }
  // The count lets DifferenceFromScreen report a scroll even when the cells happen to match
  // afterwards.
  ++scrolls_;
  std::move(cells_.begin() + columns_, cells_.end(), cells_.begin());
  std::fill(cells_.end() - columns_, cells_.end(), Blank());
}

TerminalModel::Cell TerminalModel::Blank() const {
  Cell blank;
  // A terminal with this trait erases in the pen's background colour; others erase to the default.
  // No other attribute of the pen reaches a blank.
  if (backColourErase_) blank.background = pen_.background;
  return blank;
}

TerminalCapabilities XtermCapabilities() {
  TerminalCapabilities xterm;
  // In these terminfo strings %i adds one to the row and column, so 4 and 9 give ESC [5;10H.
  xterm.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  xterm.columnAddress = "\x1b[%i%p1%dG";
  xterm.cursorRight = "\x1b[%p1%dC";
  xterm.carriageReturn = "\r";
  xterm.cursorDown = "\n";
  xterm.clearScreen = "\x1b[H\x1b[2J";
  xterm.clearToEnd = "\x1b[K";
  // Line drawing, parameter 9, is switched first; then a list that starts with 0 resets the pen
  // and adds what is asked for, so bold alone gives ESC [0;1m. The reset takes the colours too, so
  // they must be set after it. Sgr records 2, 4 and 8 as unknown.
  xterm.setAttributes =
      "%?%p9%t\x1b(0%e\x1b(B%;\x1b[0%?%p6%t;1%;%?%p5%t;2%;%?%p2%t;4%;%?%p1%p3%|%t;7%;"
      "%?%p4%t;5%;%?%p7%t;8%;m";
  xterm.attributesOff = "\x1b(B\x1b[m";
  xterm.bold = "\x1b[1m";
  xterm.blink = "\x1b[5m";
  xterm.reverse = "\x1b[7m";
  xterm.lineDrawingOn = "\x1b(0";
  xterm.lineDrawingOff = "\x1b(B";
  xterm.setForeground = "\x1b[3%p1%dm";
  xterm.setBackground = "\x1b[4%p1%dm";
  xterm.defaultColours = "\x1b[39;49m";
  xterm.cursorHidden = "\x1b[?25l";
  xterm.cursorShown = "\x1b[?12l\x1b[?25h";
  xterm.autoMarginOff = "\x1b[?7l";
  xterm.autoMarginOn = "\x1b[?7h";
  xterm.insertModeOn = "\x1b[4h";
  xterm.insertModeOff = "\x1b[4l";
  xterm.insertCharacters = "\x1b[%p1%d@";
  xterm.colours = 8;
  xterm.autoMargin = true;
  xterm.moveInAttributes = true;
  xterm.backColourErase = true;
  return xterm;
}

TerminalCapabilities Xterm16Capabilities() {
  TerminalCapabilities xterm = XtermCapabilities();
  // Colours below 8 get 30 added and the others 82, so 3 becomes 33 and 12 becomes 94, which Sgr
  // reads back as 12.
  xterm.setForeground = "\x1b[%?%p1%{8}%<%t%p1%{30}%+%e%p1%{82}%+%;%dm";
  // The character '(' stands for its code 40, so 3 becomes 43 and 12 becomes 104.
  xterm.setBackground = "\x1b[%?%p1%{8}%<%t%p1%'('%+%e%p1%{92}%+%;%dm";
  xterm.colours = 16;
  return xterm;
}

TerminalCapabilities Vt100Capabilities() {
  TerminalCapabilities vt100;
  vt100.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
  vt100.cursorRight = "\x1b[%p1%dC";
  vt100.carriageReturn = "\r";
  vt100.cursorDown = "\n";
  vt100.clearScreen = "\x1b[H\x1b[J";
  vt100.clearToEnd = "\x1b[K";
  // The closing 0x0f ends line drawing as well, since Control takes it as the shift back.
  vt100.attributesOff = "\x1b[m\x0f";
  vt100.bold = "\x1b[1m";
  vt100.blink = "\x1b[5m";
  vt100.reverse = "\x1b[7m";
  vt100.lineDrawingOn = "\x0e";
  vt100.lineDrawingOff = "\x0f";
  vt100.cursorHidden = "";
  vt100.cursorShown = "";
  vt100.autoMargin = true;
  vt100.moveInAttributes = true;
  return vt100;
}

TerminalCapabilities XtermR6Capabilities() {
  TerminalCapabilities xterm = Vt100Capabilities();
  xterm.clearScreen = "\x1b[H\x1b[2J";
  xterm.attributesOff = "\x1b[m";  // line drawing stays on
  xterm.blink.clear();
  // With both insert mode strings present, DifferenceFromScreen does not leave the bottom right
  // cell out.
  xterm.insertModeOn = "\x1b[4h";
  xterm.insertModeOff = "\x1b[4l";
  return xterm;
}

GlyphTable AsciiGlyphs() {
  GlyphTable glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    char text = byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
    glyphs[byte] = TerminalGlyph{std::string(1, text), false};
  }
  glyphs[0] = TerminalGlyph{" ", false};
  // With line drawing on, l, q and k show the top left corner, the horizontal line and the top
  // right corner, as these bytes do on code page 437.
  glyphs[0xDA] = TerminalGlyph{"l", true};
  glyphs[0xC4] = TerminalGlyph{"q", true};
  glyphs[0xBF] = TerminalGlyph{"k", true};
  glyphs[0x82] = TerminalGlyph{"\xc3\xa9", false};  // é in UTF-8
  return glyphs;
}

std::string DifferenceFromScreen(const TerminalModel& terminal, const TextScreen& screen,
                                 const TerminalCapabilities& capabilities,
                                 const GlyphTable& glyphs) {
  enum class Depth { kNone, kEight, kSixteen };
  Depth depth = Depth::kNone;
  // Colours count only when both can be set; otherwise the comparison expects bold and reverse
  // alone.
  if (capabilities.colours >= 8 && !capabilities.setForeground.empty() &&
      !capabilities.setBackground.empty()) {
    depth = capabilities.colours >= 16 ? Depth::kSixteen : Depth::kEight;
  }
  // A terminal that would scroll when its corner is written, with no way to
  // stop it, keeps the corner blank.
  const bool cornerLeftOut =
      capabilities.autoMargin &&
      (capabilities.autoMarginOff.empty() || capabilities.autoMarginOn.empty()) &&
      (capabilities.insertModeOn.empty() || capabilities.insertModeOff.empty()) &&
      capabilities.insertCharacter.empty() && capabilities.insertCharacters.empty();
  const bool canBlink =
      !capabilities.blink.empty() || !capabilities.setAttributes.empty();
  const int rows = std::min(terminal.rows(), TextScreen::kRows);
  const int columns = std::min(terminal.columns(), TextScreen::kColumns);
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      // The corner is the terminal's own. On a terminal with more rows or columns than the screen,
      // no compared cell is its corner.
      if (cornerLeftOut && row == terminal.rows() && column == terminal.columns())
        continue;
      const TextScreen::Cell& cell = screen.At(row, column);
      TerminalModel::Cell wanted;
      const TerminalGlyph& glyph = glyphs[cell.character];
      // A glyph with no text, or with more than the four bytes of the longest UTF-8 character, is
      // expected as a question mark.
      wanted.text = glyph.text.empty() || glyph.text.size() > 4 ? "?" : glyph.text;
      wanted.lineDrawing = glyph.lineDrawing;
      // A terminal without blink shows a blinking cell steady.
      wanted.blink = cell.blink && canBlink;
      switch (depth) {
        case Depth::kSixteen:
          // Brightness goes into the colour number: PC light blue 9 becomes 4 + 8 = 12, and bold
          // must be off.
          wanted.foreground = TerminfoColour(cell.foreground) + (cell.foreground & 8);
          wanted.background = TerminfoColour(cell.background) + (cell.background & 8);
          break;
        case Depth::kEight:
          wanted.foreground = TerminfoColour(cell.foreground);
          wanted.background = TerminfoColour(cell.background);
          // With eight colours bold stands for a bright foreground, so 9 is expected as 4 with
          // bold. A bright background is expected as its plain colour.
          wanted.bold = (cell.foreground & 8) != 0;
          break;
        case Depth::kNone:
          wanted.bold = (cell.foreground & 8) != 0;
          // Without colours, any background but black or its bright form is shown as reverse.
          wanted.reverse = (cell.background & 7) != 0;
          break;
      }
      const TerminalModel::Cell& shown = terminal.At(row, column);
      bool same;
      if (wanted.text == " " && !wanted.lineDrawing) {
        // A blank shows only its background.
        auto visible = [](const TerminalModel::Cell& c) {
          // A reversed blank shows the foreground colour. Adding 100 keeps it apart from plain
          // backgrounds: the default foreground, -1, gives 99.
          return c.reverse ? 100 + c.foreground : c.background;
        };
        same =
            shown.text == " " && !shown.lineDrawing && visible(shown) == visible(wanted);
      } else {
        same = shown.text == wanted.text && shown.lineDrawing == wanted.lineDrawing &&
               shown.foreground == wanted.foreground &&
               shown.background == wanted.background && shown.bold == wanted.bold &&
               shown.blink == wanted.blink && shown.reverse == wanted.reverse;
      }
      if (!same) {
        return "row " + std::to_string(row) + " column " + std::to_string(column) +
               ": shows '" + shown.text + "' fg " + std::to_string(shown.foreground) +
               " bg " + std::to_string(shown.background) + (shown.bold ? " bold" : "") +
               (shown.blink ? " blink" : "") + (shown.reverse ? " reverse" : "") +
               (shown.lineDrawing ? " acs" : "") + ", wanted '" + wanted.text + "' fg " +
               std::to_string(wanted.foreground) + " bg " +
               std::to_string(wanted.background) + (wanted.bold ? " bold" : "") +
               (wanted.blink ? " blink" : "") + (wanted.reverse ? " reverse" : "") +
               (wanted.lineDrawing ? " acs" : "");
      }
    }
  }
  // The screen's cursor may lie beyond a smaller terminal's edge, and it is then expected to be
  // hidden.
  const bool cursorFits =
      screen.row() <= terminal.rows() && screen.column() <= terminal.columns();
  const bool visible = screen.cursorVisible() && cursorFits;
  // A terminal with no string for hiding the cursor is not held to this.
  if (!capabilities.cursorHidden.empty() && terminal.cursorVisible() != visible)
    return visible ? "the cursor is hidden" : "the cursor is shown";
  // The position matters only while the cursor should be seen; a hidden one may rest elsewhere.
  if (visible &&
      (terminal.row() != screen.row() || terminal.column() != screen.column())) {
    return "the cursor is at " + std::to_string(terminal.row()) + "," +
           std::to_string(terminal.column()) + ", not " + std::to_string(screen.row()) +
           "," + std::to_string(screen.column());
  }
  // These checks come last, so a wrong cell or cursor is reported before a leftover mode, a scroll
  // or an unknown sequence.
  if (!terminal.InNormalState()) return "the terminal is left in other attributes";
  if (terminal.scrolls() != 0) return "the terminal scrolled";
  if (!terminal.unknown().empty())
    return "sent something unknown: " + terminal.unknown()[0];
  return "";
}

}  // namespace sgpt
