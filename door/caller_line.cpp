// The caller's COM port: its registers, DTR on the way out and the BIOS COM2
// word.
#include "door/caller_line.h"

#include "door/session.h"

namespace sgpt {
namespace {

using bios::kCom2BaseHigh;
using bios::kCom2BaseHighOffset;
using bios::kCom2BaseLow;
using bios::kCom2BaseLowOffset;

}  // namespace

// Keeps references only, so the four objects must outlive it.
CallerLine::CallerLine(SerialChannel& channel, IoPorts& ports, BiosDataArea& bios,
                       LineState& state)
    : channel_(channel), ports_(ports), bios_(bios), state_(state) {}

// Another port name leaves both addresses as they were, 0 in a fresh record, which stands for no
// port.
void CallerLine::SelectPort() {
  LineState& s = state_;
  // COM0: comes here only when the host serves it (a caller on standard
  // I/O), which has no UART of its own: its line answers at COM1's registers.
  if (s.portName == "COM1:" || s.portName == "COM0:") {
    s.mcrPort = uart::kCom1ModemControl;
    s.msrPort = uart::kCom1ModemStatus;
  }
  if (s.portName == "COM2:") {
    s.mcrPort = uart::kCom2ModemControl;
    s.msrPort = uart::kCom2ModemStatus;
    // Saved before the writes below, for RestoreBiosCom2. A second call would save the bytes
    // already set here and lose the original ones.
    s.savedBiosCom2Low = bios_.Read(kCom2BaseLowOffset);
    s.savedBiosCom2High = bios_.Read(kCom2BaseHighOffset);
    if (s.savedBiosCom2Low != kCom2BaseLow) bios_.Write(kCom2BaseLowOffset, kCom2BaseLow);
    if (s.savedBiosCom2High != kCom2BaseHigh)
      bios_.Write(kCom2BaseHighOffset, kCom2BaseHigh);
  }
}

void CallerLine::Open(std::string_view openText,
                      const std::optional<HandedOverLine>& handedOver) {
  if (handedOver) {
    channel_.OpenHandedOver(openText, *handedOver);
  } else {
    channel_.Open(openText);
  }
}

bool CallerLine::HasPort() const { return state_.msrPort != 0; }

// Needs HasPort to be true; otherwise this reads address 0.
bool CallerLine::CtsOn() { return (ports_.In(state_.msrPort) & uart::kCts) != 0; }

bool CallerLine::CarrierOn() {
  return (ports_.In(state_.msrPort) & uart::kCarrierDetect) != 0;
}

// Does not look at gathered_: bytes gathered earlier must be taken and sent first to keep their
// order.
void CallerLine::Send(std::string_view bytes) {
  if (!bytes.empty() && channel_.IsOpen()) channel_.Write(bytes);
}

void CallerLine::SendGathered() {
  // Taken first: bytes whose sending failed are gone, never sent again.
  std::string bytes = TakeGathered();
  Send(bytes);
  bytes.clear();
  if (gathered_.empty()) gathered_.swap(bytes);
}

// Bytes still gathered are dropped, so an exit that wants them to arrive sends them first.
void CallerLine::CloseChannel() {
  gathered_.clear();
  if (channel_.IsOpen()) channel_.Close();
}

void CallerLine::CloseRaisingDtr() {
  CloseChannel();
  const uint16_t mcr = state_.mcrPort;
  if (mcr != 0) ports_.Out(mcr, ports_.In(mcr) | uart::kDtr);
}

void CallerLine::CloseKeepingDtrValue() {
  const uint16_t mcr = state_.mcrPort;
  // Read before the close, which may change the register; without a port nothing is read or
  // written.
  const std::optional<uint8_t> keptValue =
      mcr == 0 ? std::nullopt : std::optional<uint8_t>(ports_.In(mcr) | uart::kDtr);
  CloseChannel();
  if (keptValue) ports_.Out(mcr, *keptValue);
}

// Relies on SelectPort having filled the saved bytes: unsaved ones stand at 0 and would be written
// as that.
void CallerLine::RestoreBiosCom2() {
  const LineState& s = state_;
  if (s.portName != "COM2:") return;
  if (s.savedBiosCom2Low != kCom2BaseLow)
    bios_.Write(kCom2BaseLowOffset, s.savedBiosCom2Low);
  if (s.savedBiosCom2High != kCom2BaseHigh)
    bios_.Write(kCom2BaseHighOffset, s.savedBiosCom2High);
}

}  // namespace sgpt
