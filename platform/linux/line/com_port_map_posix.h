#pragma once

#include <string>

namespace sgpt {

// Where one of the door's COM ports is on this host, as a PC's BIOS and MODE
// once said where COM1 and COM2 were.
struct ComPortTarget {
  enum class Kind { kDevice, kStandardIo, kDescriptor, kConnect };
  Kind kind = Kind::kDevice;
  std::string device;  // kDevice: the device path
  int fd = -1;         // kDescriptor: a descriptor the door inherited
  // kConnect: the host the door connects to and the TCP port there, a BBS
  // that listens for its door on the loopback.
  std::string host;
  std::string service;
  bool operator==(const ComPortTarget&) const = default;
};

// The target of COM `port` (0, 1 or 2) from the host's setting for it (the
// value of SGPT_COM1, say, or the door's --line; nullptr when unset): unset
// or empty gives /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2; "-" gives the
// caller on the door's standard input and output; "tcp:HOST:PORT" a
// connection the door makes (an IPv6 address in brackets); "fd:N" the
// descriptor N that the BBS handed over; anything else is a device path.
// Throws DosError 64 for a "tcp:" setting without a host or a TCP port from
// 1 to 65535, and for an "fd:" setting without a descriptor number.
ComPortTarget ComPortTargetFor(int port, const char* setting);

// The name of the host setting for COM `port`: "SGPT_COM1".
std::string ComPortSettingName(int port);

// Whether a setting of SGPT_COM0 puts a caller on a COM0: line: "-" or a
// "tcp:" connection; a COM0: line is the console otherwise.
bool Com0SettingServesACaller(const char* setting);

}  // namespace sgpt
