#pragma once

#include <string>

namespace sgpt {

// Where one of the door's COM ports is on this host, as a PC's BIOS and MODE
// once said where COM1 and COM2 were.
struct ComPortTarget {
  enum class Kind { kDevice, kStandardIo, kDescriptor };
  Kind kind = Kind::kDevice;
  std::string device;  // kDevice: the device path
  int fd = -1;         // kDescriptor: a descriptor the door inherited
  bool operator==(const ComPortTarget&) const = default;
};

// The target of COM `port` (1 or 2) from the host's setting for it (the
// value of SGPT_COM1 or SGPT_COM2, nullptr when unset): unset or empty gives
// /dev/ttyS0 for COM1 and /dev/ttyS1 for COM2; "-" gives the caller on the
// door's standard input and output; anything else is a device path.
ComPortTarget ComPortTargetFor(int port, const char* setting);

// The name of the host setting for COM `port`: "SGPT_COM1".
std::string ComPortSettingName(int port);

// True when the host maps any COM port (COM0 included, through SGPT_COM0) to
// the door's own standard input and output: whatever is there is the
// caller's, not the SysOp's.
bool AnyComPortOnStandardIo();

}  // namespace sgpt
