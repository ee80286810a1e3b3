/*
 * Works out what terminal a caller has and translates text between it and the code page 437 the
 * door uses. The line's bytes pass through CursorReportReader, MeasureTerminal reads the reports
 * it collects, and DecideCallerTerminal weighs that result against the settings and the terminal
 * name. ForCallerTerminal writes output by the decided terminal, while CallerInputDecoder turns
 * input back by the charset flag given to its constructor. Both classes hold an unfinished
 * sequence between calls, so one object must get a caller's bytes in order, and Release() fetches
 * what is left.
 */
#include "platform/term/caller_terminal.h"

#include <utility>

#include "platform/term/code_page_437.h"
#include "platform/term/utf8.h"

namespace sgpt {
namespace {

constexpr char kEscape = 27;
constexpr char kFormFeed = '\f';
// ESC [ 2 J erases without moving the cursor, so ESC [ H has to send it home as well.
constexpr std::string_view kHomeAndClear = "\x1B[H\x1B[2J";

// Terminal type names, by their start, of terminals that clear only on the
// ANSI sequence and take UTF-8: xterm and the terminals that call themselves
// after it, DEC's VT series and what emulates it.
constexpr std::string_view kVtNames[] = {
    "xterm",   "vt",     "screen",  "tmux",      "linux",      "rxvt", "putty",
    "konsole", "gnome",  "vte",     "alacritty", "kitty",      "foot", "wezterm",
    "iterm",   "mintty", "mlterm",  "contour",   "terminator", "st-",  "ms-terminal",
    "eterm",   "aterm",  "termite", "cygwin",
};
// Compared whole, not by their start as the names above, so a longer name such as "ansi-x" does
// not count and the terminal's measured answers still do.
constexpr std::string_view kBbsNames[] = {"ansi",  "ansi-bbs", "pcansi", "syncterm",
                                          "cterm", "scoansi",  "avatar"};

// Changes A to Z alone, so the result does not depend on the locale and bytes of 128 or more stay
// as they are.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// A plain comparison, because std::isdigit is undefined for a negative char, which a byte of 128
// or more is where char is signed.
bool IsDigit(char byte) { return byte >= '0' && byte <= '9'; }

// The numbers of "ESC [ row ; column R", or nothing.
std::optional<CursorReport> ReportOf(std::string_view sequence) {
  // The shortest report, ESC [ 1 ; 1 R, has six bytes. This test also keeps size() - 3 below from
  // wrapping around.
  if (sequence.size() < 6 || sequence.substr(0, 2) != "\x1B[" || sequence.back() != 'R')
    return std::nullopt;
  const std::string_view body = sequence.substr(2, sequence.size() - 3);
  const size_t semicolon = body.find(';');
  // Both numbers must have at least one digit. A second semicolon gets past this test but fails
  // the digit test in the loop.
  if (semicolon == std::string_view::npos || semicolon == 0 ||
      semicolon + 1 == body.size())
    return std::nullopt;
  CursorReport report;
  for (size_t i = 0; i < body.size(); ++i) {
    if (i == semicolon) continue;
    if (!IsDigit(body[i])) return std::nullopt;
    int& number = i < semicolon ? report.row : report.column;
    // Cannot overflow for text from the reader, as StartsAReport has already held each number to
    // four digits, 9999 at most. Any other use needs a limit of its own.
    number = number * 10 + (body[i] - '0');
  }
  return report;
}

// Whether `sequence` can still grow into a report: ESC [, up to four
// digits, a semicolon, up to four digits.
bool StartsAReport(std::string_view sequence) {
  constexpr int kMostDigits = 4;
  // An ESC alone passes, since the reader starts a sequence with nothing else.
  if (sequence.size() >= 2 && sequence[1] != '[') return false;
  bool semicolon = false;
  int digits = 0;
  for (size_t i = 2; i < sequence.size(); ++i) {
    const char byte = sequence[i];
    // The count rises inside the condition, so a fifth digit makes it 5, fails here and, being no
    // semicolon, reaches the return below.
    if (IsDigit(byte) && ++digits <= kMostDigits) continue;
    // Needs a digit before the semicolon, so ESC [ ; is given up at once. The reset gives the
    // column four digits of its own.
    if (byte == ';' && !semicolon && digits > 0) {
      semicolon = true;
      digits = 0;
      continue;
    }
    return false;
  }
  return true;
}

const char* KindText(CallerTerminal::Kind kind) {
  return kind == CallerTerminal::Kind::kVt ? "VT" : "ANSI-BBS";
}

const char* CharsetText(CallerTerminal::Charset charset) {
  switch (charset) {
    case CallerTerminal::Charset::kUtf8:
      return "UTF-8";
    case CallerTerminal::Charset::kAscii:
      return "ASCII";
    case CallerTerminal::Charset::kCp437:
      break;
  }
  return "code page 437";
}

const char* SourceText(DecidedBy by) {
  switch (by) {
    case DecidedBy::kSettings:
      return "set";
    case DecidedBy::kMeasured:
      return "measured";
    case DecidedBy::kName:
      return "named";
    case DecidedBy::kKeys:
      return "from the caller's keys";
    case DecidedBy::kDefault:
      break;
  }
  return "by default";
}

}  // namespace

CallerTerminal TerminalOfName(std::string_view name) {
  const std::string lower = LowerCase(name);
  // "st" must match whole, since as a start it would also claim a name like "stuff"; "st-256color"
  // comes in through "st-" in the table.
  bool vt = lower == "st";
  for (std::string_view start : kVtNames) vt = vt || lower.starts_with(start);
  if (!vt) return {};
  return {CallerTerminal::Kind::kVt, CallerTerminal::Charset::kUtf8};
}

bool IsBbsTerminalName(std::string_view name) {
  const std::string lower = LowerCase(name);
  for (std::string_view bbs : kBbsNames) {
    if (lower == bbs) return true;
  }
  return false;
}

bool IsSevenBitVtName(std::string_view name) {
  const std::string lower = LowerCase(name);
  if (!lower.starts_with("vt")) return false;
  size_t digits = 2;
  int number = 0;
  // Starts behind "vt" and stops at index 6, so four digits at most are read and the number stays
  // small. "vt10000" leaves a "0" in the rest, which is refused.
  while (digits < lower.size() && IsDigit(lower[digits]) && digits < 6)
    number = number * 10 + (lower[digits++] - '0');
  // After the number only a variant's suffix: vt100-am, vt220-8 is 8-bit.
  const std::string_view rest = std::string_view(lower).substr(digits);
  // An index above 2 means a digit was found. "vt220" gives index 5, number 220 and an empty rest,
  // so it passes; "vt320" fails on the range.
  return digits > 2 && (number == 52 || (number >= 100 && number < 300)) &&
         (rest.empty() || (rest.starts_with('-') && rest != "-8" && rest != "-8bit"));
}

std::optional<CallerTerminal::Charset> CharsetOfName(std::string_view name) {
  const std::string lower = LowerCase(name);
  if (lower == "cp437") return CallerTerminal::Charset::kCp437;
  if (lower == "utf-8" || lower == "utf8") return CallerTerminal::Charset::kUtf8;
  if (lower == "ascii") return CallerTerminal::Charset::kAscii;
  return std::nullopt;
}

CallerTerminalSettings CallerTerminalSettingsOf(const char* term, const char* charset) {
  CallerTerminalSettings settings;
  if (term != nullptr && *term != '\0') settings.term = term;
  if (charset != nullptr) settings.charset = CharsetOfName(charset);
  return settings;
}

TerminalMeasurement MeasureTerminal(const std::vector<CursorReport>& reports) {
  TerminalMeasurement measured;
  // The rows must agree: a character that wrapped at the right margin makes the difference in
  // columns meaningless.
  if (reports.size() >= 2 && reports[0].row == reports[1].row) {
    // From column 5 to 6 is one cell, UTF-8; from 5 to 7 is two, not UTF-8. Zero or a negative
    // difference leaves the answer open.
    const int cells = reports[1].column - reports[0].column;
    if (cells == 1) measured.utf8 = true;
    if (cells >= 2) measured.utf8 = false;
  }
  if (reports.size() >= kProbeReports) {
    // Tests for the home position, not for a changed row, because a VT terminal already on its
    // bottom row scrolls on FF and reports the same row again.
    measured.kind = reports[2] == CursorReport{1, 1} ? CallerTerminal::Kind::kAnsiBbs
                                                     : CallerTerminal::Kind::kVt;
  }
  return measured;
}

std::string CursorReportReader::Take(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    if (pending_.empty()) {
      if (byte == kEscape) {
        pending_ = byte;
      } else {
        out += byte;
      }
      continue;
    }
    pending_ += byte;
    // Tested before StartsAReport, which refuses the closing R and would send a finished report on
    // as the caller's text.
    if (const std::optional<CursorReport> report = ReportOf(pending_)) {
      reports_.push_back(*report);
      pending_.clear();
    } else if (!StartsAReport(pending_)) {
      // The byte that ended it may start the next sequence.
      pending_.pop_back();
      // What is kept holds no second ESC, since an ESC after the first place ends a sequence, so
      // it can go out without another look.
      out += std::exchange(pending_, "");
      if (byte == kEscape) {
        pending_ = byte;
      } else {
        out += byte;
      }
    }
  }
  return out;
}

std::string CursorReportReader::Release() { return std::exchange(pending_, ""); }

TerminalDecision DecideCallerTerminal(const CallerTerminalSettings& settings,
                                      const CallerTerminalHint& hint,
                                      const TerminalMeasurement& measured) {
  using Source = CallerTerminalHint::Source;
  const bool named = hint.source != Source::kNone && !hint.name.empty();
  // A BBS terminal's name says all there is to know, whatever it answered.
  const TerminalMeasurement m =
      hint.source == Source::kTelnet && IsBbsTerminalName(hint.name)
          ? TerminalMeasurement{}
          : measured;
  const CallerTerminal told = named ? TerminalOfName(hint.name) : CallerTerminal{};
  TerminalDecision d;
  if (settings.term) {
    // Takes the kind alone from the name set; the charset that name implies is not used, and the
    // second half below decides it.
    d.terminal.kind = TerminalOfName(*settings.term).kind;
    d.kindBy = DecidedBy::kSettings;
  } else if (m.kind) {
    d.terminal.kind = *m.kind;
    d.kindBy = DecidedBy::kMeasured;
  } else if (named) {
    d.terminal.kind = told.kind;
    d.kindBy = DecidedBy::kName;
  }
  if (settings.charset) {
    d.terminal.charset = *settings.charset;
    d.charsetBy = DecidedBy::kSettings;
  } else if (m.utf8) {
    // A name that is set replaces the line's here too, so "vt220" set and a two-cell answer give
    // ASCII whatever the client calls itself.
    const std::string_view name = settings.term ? *settings.term : hint.name;
    d.terminal.charset = *m.utf8                  ? CallerTerminal::Charset::kUtf8
                         : IsSevenBitVtName(name) ? CallerTerminal::Charset::kAscii
                                                  : CallerTerminal::Charset::kCp437;
    d.charsetBy = DecidedBy::kMeasured;
  } else if (hint.source == Source::kTelnet && named) {
    d.terminal.charset = told.charset;
    d.charsetBy = DecidedBy::kName;
  }
  return d;
}

std::string DecisionText(const TerminalDecision& decision) {
  const std::string kind = KindText(decision.terminal.kind);
  const std::string charset = CharsetText(decision.terminal.charset);
  if (decision.kindBy == decision.charsetBy)
    return kind + ", " + charset + ", " + SourceText(decision.kindBy);
  return kind + ", " + SourceText(decision.kindBy) + "; " + charset + ", " +
         SourceText(decision.charsetBy);
}

std::string ForCallerTerminal(std::string_view cp437, const CallerTerminal& terminal) {
  using Charset = CallerTerminal::Charset;
  const bool vt = terminal.kind == CallerTerminal::Kind::kVt;
  std::string out;
  out.reserve(cp437.size());
  for (const char byte : cp437) {
    const auto code = static_cast<unsigned char>(byte);
    // ASCII goes out untouched, controls included; Cp437ToAscii would turn the ESC of a colour
    // sequence into a question mark.
    if (code < 0x80 || terminal.charset == Charset::kCp437) {
      out += byte;
    } else if (terminal.charset == Charset::kUtf8) {
      AppendUtf8(Cp437ToUnicode(code), out);
    } else {
      out += Cp437ToAsciiText(code);
    }
    if (vt && byte == kFormFeed) out += kHomeAndClear;
  }
  return out;
}

std::string CallerInputDecoder::Take(std::string_view bytes) {
  // The kept bytes go in front of the new ones, so a split character is decoded as if it had come
  // in one piece.
  const std::string text = std::exchange(pending_, "") + std::string(bytes);
  std::string cp437;
  size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      cp437 += text[i++];
      continue;
    }
    const auto character = Utf8Character(std::string_view(text).substr(i));
    // A length of 0 marks a character cut off by the end of the text, so the tail is kept and the
    // loop ends.
    if (character && character->first == 0) {
      pending_ = text.substr(i);
      break;
    }
    // Looks among bytes 128 to 255 alone, so U+263A, which is character 1, finds nothing and
    // cannot come in as a control byte.
    const std::optional<uint8_t> byte =
        character ? UnicodeToCp437High(character->second) : std::nullopt;
    if (byte) {
      cp437 += static_cast<char>(*byte);
      i += character->first;
      if (!utf8_) sawUtf8_ = true;
    } else if (character && utf8_) {
      i += character->first;  // a character code page 437 does not have
    } else {
      // Moves on by one byte, not by the whole sequence, so what follows is examined afresh. The
      // euro sign's E2 82 AC thus stays three bytes for a code page 437 caller.
      cp437 += text[i++];  // no UTF-8: the byte is its code page 437 character
    }
  }
  return cp437;
}

std::string CallerInputDecoder::Release() { return std::exchange(pending_, ""); }

std::string Cp437ToAsciiText(uint8_t byte) {
  switch (byte) {
    case 0xAB:
      return "1/2";
    case 0xAC:
      return "1/4";
    case 0xAE:
      return "<<";
    case 0xAF:
      return ">>";
    case 0xCD:
      return "=";  // the double line's own stand-in, as the single's is -
    default:
      // Bytes below 128 are returned as they are, so controls do not become question marks here
      // either.
      return std::string(1, byte < 0x80 ? static_cast<char>(byte) : Cp437ToAscii(byte));
  }
}

}  // namespace sgpt
