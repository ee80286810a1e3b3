#pragma once

#include <optional>
#include <string_view>

namespace sgpt {

// The settings an open text such as "COM1:2400,N,8,1,CS,DS,CD" asks of the
// serial port: the port name, then speed, parity, data bits and stop bits in
// that order (each may be left empty), then line-watch options. A setting
// left out keeps what the device already has.
struct PortSettings {
  int port = 0;                 // 1 for "COM1:", 2 for "COM2:"
  std::optional<long> speed;    // bits per second
  std::optional<char> parity;   // 'N', 'E', 'O', 'S' (space) or 'M' (mark)
  std::optional<int> dataBits;  // 5 to 8
  std::optional<int> stopBits;  // 1 or 2
};

// Reads an open text. Throws DosError 64 (bad file name) for a port other
// than COM1: or COM2:, a speed that is not one of the standard rates, and
// any setting or option this host's serial ports cannot apply. The options
// CS, DS and CD (each with an optional time in milliseconds) and RS are
// taken: the channel never waits for CTS, DSR or carrier detect itself, the
// door watches those lines.
PortSettings ParsePortSettings(std::string_view text);

// True for the rates a serial port on this host can be set to.
bool IsStandardRate(long rate);

}  // namespace sgpt
