#pragma once

#include <array>
#include <cstdint>

#include "platform/pc/serial_channel.h"

namespace sgpt {

// BIOS data area bytes kept in the process; the COM2 base word starts at
// 02F8h as on a PC with two serial ports. Tests write 0000h there to play a
// machine whose BIOS found no second port.
class MemoryBiosDataArea : public BiosDataArea {
 public:
  MemoryBiosDataArea();
  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  std::array<uint8_t, 256> bytes_{};
};

}  // namespace sgpt
