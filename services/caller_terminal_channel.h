#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/serial_channel.h"
#include "platform/term/caller_terminal.h"

namespace sgpt {

// The caller's line with the translation for the caller's terminal at its
// edge: the door writes and reads code page 437 whatever the terminal, so
// every text, limit and column inside the door stays as it is. The terminal
// is decided from the settings and the line's hint as the line opens, and
// again from the probe's answers once AskTerminal's wait is over; for an
// ANSI-BBS, code page 437 caller every byte passes unchanged. Where the
// charset was neither set nor measured, a caller whose keys come in UTF-8
// gets UTF-8 both ways from that key on. Every other call goes to the line as
// it is (a call added to SerialChannel must be passed on here too).
class CallerTerminalChannel : public SerialChannel {
 public:
  CallerTerminalChannel(SerialChannel& line, CallerTerminalSettings settings,
                        Clock& clock);

  void Open(std::string_view openText) override;
  void OpenHandedOver(std::string_view openText, const HandedOverLine& line) override;
  bool ServesCom0() const override { return line_.ServesCom0(); }
  bool HandleIsConnectedSocket(std::string_view handle) const override {
    return line_.HandleIsConnectedSocket(handle);
  }
  bool IsOpen() const override { return line_.IsOpen(); }
  void Write(std::string_view bytes) override;
  size_t SendHeld() override { return line_.SendHeld(); }
  int SendDescriptor() const override { return line_.SendDescriptor(); }
  bool HasInput() override;
  char ReadByte() override;
  void Close() override { line_.Close(); }
  int WaitDescriptor() const override { return line_.WaitDescriptor(); }
  void NoteNoHangUp() override { line_.NoteNoHangUp(); }
  CallerTerminalHint TerminalHint() const override { return line_.TerminalHint(); }
  std::string ChannelName() const override { return line_.ChannelName(); }
  bool AskTerminal(bool colourCaller) override;
  bool TerminalAnswered() override;
  void EndTerminalWait() override;
  std::string TerminalDecisionText() const override { return DecisionText(decision_); }

  const CallerTerminal& terminal() const { return decision_.terminal; }
  const TerminalDecision& decision() const { return decision_; }
  // How long the start of a character may wait for the rest of it.
  static constexpr std::chrono::milliseconds kCharacterGap{100};

 private:
  void Decide(const TerminalMeasurement& measured = {});
  // Reads what the line has into raw_, the reports taken out while the
  // probe's answers are awaited.
  void ReadWaiting();
  void SwitchToUtf8();

  SerialChannel& line_;
  CallerTerminalSettings settings_;
  Clock& clock_;
  TerminalDecision decision_;
  bool probing_ = false;
  CursorReportReader reports_;
  // The caller's bytes read while the answers were awaited, not yet decoded.
  std::string raw_;
  CallerInputDecoder decoder_;
  std::chrono::nanoseconds pendingSince_{0};
  std::string decoded_;
  size_t next_ = 0;
};

}  // namespace sgpt
