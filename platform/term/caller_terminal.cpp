/*
 * Translates between a door that speaks code page 437 and a caller's terminal that may want UTF-8,
 * an extra clear sequence, or both. When the channel opens, the line opens first, and then its
 * hint is weighed against the settings to fix the terminal for that caller. Output passes through
 * ForCallerTerminal in one step. On a UTF-8 line, input is decoded inside HasInput, which fills a
 * small buffer that ReadByte empties, so HasInput has to be asked before ReadByte.
 */
#include "platform/term/caller_terminal.h"

#include <utility>

#include "platform/term/code_page_437.h"
#include "platform/term/utf8.h"

namespace sgpt {
namespace {

constexpr char kFormFeed = '\f';
constexpr std::string_view kHomeAndClear = "\x1B[H\x1B[2J";
// Undecodable bytes looked at in one HasInput, so that a caller sending
// nothing but those cannot hold the door there.
constexpr int kMostBytesAtOnce = 64;

// Terminal type names, by their start, of terminals that clear only on the
// ANSI sequence and take UTF-8: xterm and the terminals that call themselves
// after it, DEC's VT series and what emulates it.
constexpr std::string_view kVtNames[] = {
    "xterm",   "vt",     "screen",  "tmux",      "linux",      "rxvt", "putty",
    "konsole", "gnome",  "vte",     "alacritty", "kitty",      "foot", "wezterm",
    "iterm",   "mintty", "mlterm",  "contour",   "terminator", "st-",  "ms-terminal",
    "eterm",   "aterm",  "termite", "cygwin",
};

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

CallerTerminal TerminalOfName(std::string_view name) {
  const std::string lower = LowerCase(name);
  // "st" must match whole, because as a start it would also take names such as "stuff";
  // "st-256color" comes in through "st-" in the table.
  bool vt = lower == "st";
  for (std::string_view start : kVtNames) vt = vt || lower.starts_with(start);
  if (!vt) return {};
  return {CallerTerminal::Kind::kVt, CallerTerminal::Charset::kUtf8};
}

std::optional<CallerTerminal::Charset> CharsetOfName(std::string_view name) {
  const std::string lower = LowerCase(name);
  if (lower == "cp437") return CallerTerminal::Charset::kCp437;
  if (lower == "utf-8" || lower == "utf8") return CallerTerminal::Charset::kUtf8;
  return std::nullopt;
}

CallerTerminalSettings CallerTerminalSettingsOf(const char* term, const char* charset) {
  CallerTerminalSettings settings;
  // An empty term must stay unset: as a setting it would decide for ANSI-BBS over the name the
  // line tells. An empty charset needs no such test, since CharsetOfName finds nothing for it.
  if (term != nullptr && *term != '\0') settings.term = term;
  if (charset != nullptr) settings.charset = CharsetOfName(charset);
  return settings;
}

CallerTerminal DecideCallerTerminal(const CallerTerminalSettings& settings,
                                    const CallerTerminalHint& hint) {
  using Source = CallerTerminalHint::Source;
  const bool named = hint.source != Source::kNone && !hint.name.empty();
  const CallerTerminal told = named ? TerminalOfName(hint.name) : CallerTerminal{};
  CallerTerminal terminal;
  // A term setting decides even when its name is not a VT one: "ansi" gives ANSI-BBS although the
  // telnet client says xterm.
  terminal.kind = settings.term ? TerminalOfName(*settings.term).kind : told.kind;
  // The charset that belongs to the term setting's name is not used: term "xterm" with a telnet
  // client called "ANSI" gives VT with code page 437.
  if (settings.charset) {
    terminal.charset = *settings.charset;
  } else if (hint.source == Source::kTelnet) {
    terminal.charset = told.charset;
  }
  return terminal;
}

std::string ForCallerTerminal(std::string_view cp437, const CallerTerminal& terminal) {
  const bool vt = terminal.kind == CallerTerminal::Kind::kVt;
  const bool utf8 = terminal.charset == CallerTerminal::Charset::kUtf8;
  std::string out;
  out.reserve(cp437.size());
  for (const char byte : cp437) {
    // char may be signed, and then 0xC9 would be negative and fail the test against 0x80.
    const auto code = static_cast<unsigned char>(byte);
    // Bytes below 0x80 must skip the table, which would turn controls such as ESC and CR into the
    // PC's glyphs.
    if (utf8 && code >= 0x80) {
      AppendUtf8(Cp437ToUnicode(code), out);
    } else {
      out += byte;
    }
    if (vt && byte == kFormFeed) out += kHomeAndClear;
  }
  return out;
}

std::string Utf8Decoder::Take(std::string_view bytes) {
  // The exchange empties pending_, which is filled again only if this text also ends inside a
  // character. "Caf\xC3" leaves C3 behind; "\xA9!" is then read as C3 A9 and '!', giving 0x82 and
  // '!'.
  const std::string text = std::exchange(pending_, "") + std::string(bytes);
  std::string cp437;
  size_t i = 0;
  while (i < text.size()) {
    const auto code = static_cast<unsigned char>(text[i]);
    if (code < 0x80) {
      cp437 += text[i++];
      continue;
    }
    const auto character = Utf8Character(std::string_view(text).substr(i));
    if (!character) {
      // One byte is skipped, not the whole broken start, so that C3 followed by 'x' still gives
      // the 'x'.
      ++i;  // no UTF-8: dropped
    } else if (character->first == 0) {
      pending_ = text.substr(i);
      break;
    } else {
      if (const auto byte = UnicodeToCp437High(character->second))
        cp437 += static_cast<char>(*byte);
      i += character->first;
    }
  }
  return cp437;
}

CallerTerminalChannel::CallerTerminalChannel(SerialChannel& line,
                                             CallerTerminalSettings settings)
    : line_(line), settings_(std::move(settings)) {}

// The fresh decoder and empty buffer keep half a character or an unread byte of the previous
// caller out of the new caller's input.
void CallerTerminalChannel::Decide() {
  terminal_ = DecideCallerTerminal(settings_, line_.TerminalHint());
  decoder_ = Utf8Decoder();
  decoded_.clear();
  next_ = 0;
}

void CallerTerminalChannel::Open(std::string_view openText) {
  // openText goes out untranslated, as the terminal is not decided until the line is open.
  line_.Open(openText);
  Decide();
}

void CallerTerminalChannel::OpenHandedOver(std::string_view openText,
                                           const HandedOverLine& line) {
  line_.OpenHandedOver(openText, line);
  Decide();
}

void CallerTerminalChannel::Write(std::string_view bytes) {
  if (terminal_ == CallerTerminal{}) return line_.Write(bytes);
  line_.Write(ForCallerTerminal(bytes, terminal_));
}

bool CallerTerminalChannel::HasInput() {
  if (terminal_.charset == CallerTerminal::Charset::kCp437) return line_.HasInput();
  // Ends at the first decoded byte; a dropped or unfinished character leaves decoded_ empty and
  // the loop goes on. An é sent as C3 A9 takes two rounds. After 64 fruitless bytes the answer is
  // false even if the line holds more, and the next call carries on from the decoder's state.
  for (int i = 0; next_ >= decoded_.size() && i < kMostBytesAtOnce; ++i) {
    if (!line_.HasInput()) return false;
    decoded_ = decoder_.Take(std::string(1, line_.ReadByte()));
    next_ = 0;
  }
  return next_ < decoded_.size();
}

char CallerTerminalChannel::ReadByte() {
  if (terminal_.charset == CallerTerminal::Charset::kCp437) return line_.ReadByte();
  // Does not read the line itself: with nothing decoded it returns 0.
  return next_ < decoded_.size() ? decoded_[next_++] : 0;
}

}  // namespace sgpt
