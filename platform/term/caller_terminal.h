#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/serial_channel.h"

namespace sgpt {

// The terminal at the caller's end. The door's screens are made for
// ANSI-BBS terminals, which clear the screen on FF and show code page 437.
// A VT-class terminal (xterm and its kin) takes FF for a line feed and needs
// the ANSI clear sequence too; a UTF-8 terminal needs code page 437
// translated both ways.
struct CallerTerminal {
  enum class Kind { kAnsiBbs, kVt };
  enum class Charset { kCp437, kUtf8 };
  Kind kind = Kind::kAnsiBbs;
  Charset charset = Charset::kCp437;
  bool operator==(const CallerTerminal&) const = default;
};

// What a terminal type name (TERM, a telnet client's TERMINAL-TYPE) says,
// in any letter case: xterm, VT, screen, tmux, linux, rxvt, PuTTY and their
// kin are VT and UTF-8; ansi, ansi-bbs, pcansi, SyncTERM, cterm, scoansi,
// avatar and every name not known are ANSI-BBS and code page 437.
CallerTerminal TerminalOfName(std::string_view name);

// "cp437" or "utf-8" ("utf8"), in any letter case; nothing for other text.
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

// The caller's terminal: the kind from the term setting, else from the
// name the line tells (a telnet client's or, for standard I/O, TERM), else
// ANSI-BBS; the charset from its setting, else from a telnet client's
// name, else code page 437 (a host that runs the door on a terminal
// translates for its callers itself).
CallerTerminal DecideCallerTerminal(const CallerTerminalSettings& settings,
                                    const CallerTerminalHint& hint);

// What the door sends (code page 437, a screen cleared by FF) as the
// caller's terminal needs it: for VT each FF followed by ESC [ H ESC [ 2 J,
// for UTF-8 each byte 128 to 255 as the UTF-8 form of its character.
std::string ForCallerTerminal(std::string_view cp437, const CallerTerminal& terminal);

// The characters a UTF-8 terminal sends, in code page 437: ASCII as it is,
// every other character as its code page 437 byte 128 to 255, or dropped
// when it has none; bytes that are no UTF-8 are dropped. A character split
// between two calls is taken whole.
class Utf8Decoder {
 public:
  std::string Take(std::string_view bytes);

 private:
  std::string pending_;  // the start of a character still incomplete
};

// The caller's line with the translation for the caller's terminal at its
// edge: the door writes and reads code page 437 whatever the terminal, so
// every text, limit and column inside the door stays as it is. The terminal
// is decided each time the line opens, from the settings and the line's
// hint; for an ANSI-BBS, code page 437 caller every byte passes unchanged.
// Every other call goes to the line as it is (a call added to SerialChannel
// must be passed on here too).
class CallerTerminalChannel : public SerialChannel {
 public:
  CallerTerminalChannel(SerialChannel& line, CallerTerminalSettings settings);

  void Open(std::string_view openText) override;
  void OpenHandedOver(std::string_view openText, const HandedOverLine& line) override;
  bool ServesCom0() const override { return line_.ServesCom0(); }
  bool IsOpen() const override { return line_.IsOpen(); }
  void Write(std::string_view bytes) override;
  size_t SendHeld() override { return line_.SendHeld(); }
  int SendDescriptor() const override { return line_.SendDescriptor(); }
  bool HasInput() override;
  char ReadByte() override;
  void Close() override { line_.Close(); }
  int WaitDescriptor() const override { return line_.WaitDescriptor(); }
  CallerTerminalHint TerminalHint() const override { return line_.TerminalHint(); }
  std::string ChannelName() const override { return line_.ChannelName(); }

  const CallerTerminal& terminal() const { return terminal_; }

 private:
  void Decide();

  SerialChannel& line_;
  CallerTerminalSettings settings_;
  CallerTerminal terminal_;
  Utf8Decoder decoder_;
  std::string decoded_;
  size_t next_ = 0;
};

}  // namespace sgpt
