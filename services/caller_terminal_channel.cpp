/*
 * Carries bytes between the door and the caller's line, converting them for the terminal decided
 * on. Incoming bytes pass through decoder_ into decoded_, with raw_ keeping those read during the
 * terminal wait; HasInput does this work and ReadByte only hands out the result. Opening decides
 * from the settings and the line's hint. AskTerminal may then start a wait, TerminalAnswered is
 * asked during it, and EndTerminalWait decides again.
 */
#include "services/caller_terminal_channel.h"

#include <utility>

namespace sgpt {
namespace {

// Bytes looked at in one HasInput, so that a caller sending nothing but
// bytes that make no character cannot hold the door there.
constexpr int kMostBytesAtOnce = 64;
// Bytes read at once while the probe's answers are awaited.
constexpr size_t kMostWaitingBytes = 4096;

}  // namespace

CallerTerminalChannel::CallerTerminalChannel(SerialChannel& line,
                                             CallerTerminalSettings settings,
                                             Clock& clock)
    : line_(line), settings_(std::move(settings)), clock_(clock) {}

void CallerTerminalChannel::Decide(const TerminalMeasurement& measured) {
  decision_ = DecideCallerTerminal(settings_, line_.TerminalHint(), measured);
  decoder_ =
      CallerInputDecoder(decision_.terminal.charset == CallerTerminal::Charset::kUtf8);
  // Drops what was decoded for the earlier decision but leaves raw_ alone, so keys typed during
  // the wait are decoded with the new charset.
  decoded_.clear();
  next_ = 0;
}

void CallerTerminalChannel::Open(std::string_view openText) {
  line_.Open(openText);
  probing_ = false;
  raw_.clear();
  Decide();
}

void CallerTerminalChannel::OpenHandedOver(std::string_view openText,
                                           const HandedOverLine& line) {
  line_.OpenHandedOver(openText, line);
  probing_ = false;
  raw_.clear();
  Decide();
}

bool CallerTerminalChannel::AskTerminal(bool colourCaller) {
  const CallerTerminalHint hint = line_.TerminalHint();
  const bool bbsName =
      hint.source == CallerTerminalHint::Source::kTelnet && IsBbsTerminalName(hint.name);
  probing_ = colourCaller && !settings_.Complete() && !bbsName;
  reports_ = CursorReportReader();
  if (probing_) {
    line_.Write(kTerminalProbe);
  } else if (!hint.settled) {
    line_.SendHeld();  // what asks for the terminal type
  }
  // False means there is nothing to wait for: no probe was sent and the line's hint is already
  // final.
  return probing_ || !hint.settled;
}

void CallerTerminalChannel::ReadWaiting() {
  std::string bytes;
  while (bytes.size() < kMostWaitingBytes && line_.HasInput()) bytes += line_.ReadByte();
  raw_ += probing_ ? reports_.Take(bytes) : bytes;
}

bool CallerTerminalChannel::TerminalAnswered() {
  ReadWaiting();
  const CallerTerminalHint hint = line_.TerminalHint();
  if (!hint.settled) return false;
  if (!probing_) return true;
  // A BBS terminal name that arrives by telnet during the wait ends it without the full number of
  // reports.
  return reports_.reports().size() >= kProbeReports ||
         (hint.source == CallerTerminalHint::Source::kTelnet &&
          IsBbsTerminalName(hint.name));
}

void CallerTerminalChannel::EndTerminalWait() {
  // Must run while probing_ is still set, since that flag decides whether reports are taken out of
  // the bytes or left among the caller's keys.
  ReadWaiting();
  TerminalMeasurement measured;
  if (probing_) {
    raw_ += reports_.Release();
    measured = MeasureTerminal(reports_.reports());
    probing_ = false;
  }
  Decide(measured);
}

void CallerTerminalChannel::Write(std::string_view bytes) {
  if (decision_.terminal == CallerTerminal{}) return line_.Write(bytes);
  line_.Write(ForCallerTerminal(bytes, decision_.terminal));
}

void CallerTerminalChannel::SwitchToUtf8() {
  decision_.terminal.charset = CallerTerminal::Charset::kUtf8;
  decision_.charsetBy = DecidedBy::kKeys;
  CallerInputDecoder utf8(true);
  // The start of a character held by the old decoder goes through the new one, so it can still be
  // completed. Appending keeps it behind what was already decoded.
  decoded_ += utf8.Take(decoder_.Release());
  decoder_ = std::move(utf8);
}

bool CallerTerminalChannel::HasInput() {
  if (next_ < decoded_.size()) return true;
  decoded_.clear();
  next_ = 0;
  for (int i = 0; decoded_.empty() && i < kMostBytesAtOnce; ++i) {
    std::string bytes;
    if (!raw_.empty()) {
      // Bytes kept from the wait are older than any still in the line, so they go first, all in
      // one pass; line bytes follow singly.
      bytes = std::exchange(raw_, "");
    } else if (line_.HasInput()) {
      bytes = std::string(1, line_.ReadByte());
    } else {
      break;
    }
    const bool waited = decoder_.HasPending();
    decoded_ = decoder_.Take(bytes);
    // The time is taken only when the decoder begins to hold something, so further bytes that
    // leave it waiting do not extend the gap.
    if (!waited && decoder_.HasPending()) pendingSince_ = clock_.Monotonic();
    // A caller whose keys come in UTF-8 has a UTF-8 terminal, unless the
    // settings or the terminal's own answers said otherwise.
    const DecidedBy by = decision_.charsetBy;
    if (decoder_.TakeSawUtf8() && by != DecidedBy::kSettings &&
        by != DecidedBy::kMeasured)
      SwitchToUtf8();
  }
  // With a gap of 100 ms, a lone start byte is still held after 99 ms and released as it is at
  // 100.
  if (decoded_.empty() && decoder_.HasPending() &&
      clock_.Monotonic() - pendingSince_ >= kCharacterGap) {
    decoded_ = decoder_.Release();
  }
  return next_ < decoded_.size();
}

// Never reads the line itself. A 0 may be a real byte or mean that nothing is decoded, so HasInput
// has to be asked first.
char CallerTerminalChannel::ReadByte() {
  return next_ < decoded_.size() ? decoded_[next_++] : 0;
}

}  // namespace sgpt
