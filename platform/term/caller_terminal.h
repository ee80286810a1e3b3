#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/pc/serial_channel.h"

namespace sgpt {

// The terminal at the caller's end. The door's screens are made for
// ANSI-BBS terminals, which clear the screen on FF and show code page 437.
// A VT-class terminal (xterm and its kin) takes FF for a line feed and needs
// the ANSI clear sequence too; a UTF-8 terminal needs code page 437
// translated both ways; a 7-bit terminal needs ASCII.
struct CallerTerminal {
  enum class Kind { kAnsiBbs, kVt };
  enum class Charset { kCp437, kUtf8, kAscii };
  Kind kind = Kind::kAnsiBbs;
  Charset charset = Charset::kCp437;
  bool operator==(const CallerTerminal&) const = default;
};

// What a terminal type name (TERM, a telnet client's TERMINAL-TYPE) says,
// in any letter case: xterm, VT, screen, tmux, linux, rxvt, PuTTY and their
// kin are VT and UTF-8; ansi, ansi-bbs, pcansi, SyncTERM, cterm, scoansi,
// avatar and every name not known are ANSI-BBS and code page 437.
CallerTerminal TerminalOfName(std::string_view name);
// Whether a name is one of the BBS terminals' (ansi, ansi-bbs, pcansi,
// syncterm, cterm, scoansi, avatar), which say everything about the caller.
bool IsBbsTerminalName(std::string_view name);
// Whether a name is a 7-bit VT's: vt52 and the VT100 and VT200 series.
bool IsSevenBitVtName(std::string_view name);

// "cp437", "utf-8" ("utf8") or "ascii", in any letter case; nothing for
// other text.
std::optional<CallerTerminal::Charset> CharsetOfName(std::string_view name);

// The host's settings for the caller's terminal (SGPT_CALLER_TERM and
// SGPT_CALLER_CHARSET); each decides over what the line tells.
struct CallerTerminalSettings {
  std::optional<std::string> term;  // a terminal type name, as TERM
  std::optional<CallerTerminal::Charset> charset;
  // With both given the caller is asked nothing.
  bool Complete() const { return term && charset; }
};

// The settings from the two variables' texts (nullptr or empty: unset; a
// charset not known counts as unset).
CallerTerminalSettings CallerTerminalSettingsOf(const char* term, const char* charset);

// What the door asks a terminal that may be anything: where the cursor is
// (a Device Status Report), then after a two-byte UTF-8 character (é), then
// after an FF. A UTF-8 terminal moves one cell for the character, any other
// two; an ANSI-BBS terminal clears and homes on the FF, a VT one moves a row
// down. Whatever it leaves on the screen the title's clear clears.
inline constexpr std::string_view kTerminalProbe = "\x1B[6n\xC3\xA9\x1B[6n\f\x1B[6n";
inline constexpr size_t kProbeReports = 3;

// A terminal's answer to a Device Status Report: ESC [ row ; column R.
struct CursorReport {
  int row = 0;
  int column = 0;
  bool operator==(const CursorReport&) const = default;
};

// What the answers to kTerminalProbe measured; a half is missing when the
// answers did not come or say nothing sure.
struct TerminalMeasurement {
  std::optional<CallerTerminal::Kind> kind;
  std::optional<bool> utf8;
};
TerminalMeasurement MeasureTerminal(const std::vector<CursorReport>& reports);

// Takes the cursor position reports out of the caller's bytes and passes
// every other byte on unchanged and in order. A report split between two
// calls is taken whole; the start of a sequence that turns out to be no
// report goes on as it came. Bytes of a sequence still incomplete are kept
// until more come or Release() hands them on.
class CursorReportReader {
 public:
  // The caller's bytes other than reports, in order.
  std::string Take(std::string_view bytes);
  // What is kept of a sequence not yet whole.
  std::string Release();
  const std::vector<CursorReport>& reports() const { return reports_; }

 private:
  std::string pending_;
  std::vector<CursorReport> reports_;
};

// Where a half of the decision came from.
enum class DecidedBy { kDefault, kName, kMeasured, kSettings, kKeys };

// The caller's terminal and what decided each half of it.
struct TerminalDecision {
  CallerTerminal terminal;
  DecidedBy kindBy = DecidedBy::kDefault;
  DecidedBy charsetBy = DecidedBy::kDefault;
  bool operator==(const TerminalDecision&) const = default;
};

// The caller's terminal, each half on its own: the settings; then what the
// probe measured, unless a telnet client named a BBS terminal (which says
// everything); then the name the line tells (for the kind a telnet client's
// or, for standard I/O, TERM; for the charset a telnet client's alone: a
// host that runs the door on a terminal translates for its callers
// itself); then ANSI-BBS and code page 437. A measured two-cell answer is
// ASCII for a 7-bit VT name, code page 437 for any other.
TerminalDecision DecideCallerTerminal(const CallerTerminalSettings& settings,
                                      const CallerTerminalHint& hint,
                                      const TerminalMeasurement& measured = {});

// The decision as the SysOp reads it: "VT, UTF-8, measured"; "ANSI-BBS,
// from the settings; ASCII, measured" when the halves differ in source.
std::string DecisionText(const TerminalDecision& decision);

// What the door sends (code page 437, a screen cleared by FF) as the
// caller's terminal needs it: for VT each FF followed by ESC [ H ESC [ 2 J,
// for UTF-8 each byte 128 to 255 as the UTF-8 form of its character, for
// ASCII as its nearest ASCII (Cp437ToAsciiText).
std::string ForCallerTerminal(std::string_view cp437, const CallerTerminal& terminal);

// What a caller's terminal sends, in code page 437; nothing a caller types
// is lost or taken as another character. In UTF-8 ASCII stays as it is,
// every other character becomes its code page 437 byte 128 to 255 (or is
// dropped when code page 437 has none), and a byte that is no UTF-8 is taken
// as its code page 437 character. In code page 437 (and ASCII) each byte is
// its character, but a whole UTF-8 sequence of a character code page 437
// has is that one character: boards that translate the door's output often
// pass their callers' input through untranslated, and no caller means
// "├⌐" by é. A character split between two calls is taken whole; the start
// of one kept at the end waits for more, or for Release().
class CallerInputDecoder {
 public:
  explicit CallerInputDecoder(bool utf8 = true) : utf8_(utf8) {}
  std::string Take(std::string_view bytes);
  // The start of a character kept, taken as its code page 437 bytes.
  std::string Release();
  bool HasPending() const { return !pending_.empty(); }
  // Whether a code page 437 decoder has taken a UTF-8 sequence since it was
  // last asked.
  bool TakeSawUtf8() { return std::exchange(sawUtf8_, false); }

 private:
  bool utf8_;
  bool sawUtf8_ = false;
  std::string pending_;
};

// Each byte 128 to 255 as the nearest ASCII a 7-bit terminal can show: box
// lines as =, -, | and +, blocks and shades as #, accented letters as their
// base letter, « » as << >>, ½ ¼ as 1/2 1/4.
std::string Cp437ToAsciiText(uint8_t byte);

}  // namespace sgpt
