#include "platform/pc/bios_data_area.h"

namespace sgpt {

MemoryBiosDataArea::MemoryBiosDataArea() {
  bytes_[0x02] = 0xF8;
  bytes_[0x03] = 0x02;
}

uint8_t MemoryBiosDataArea::Read(uint16_t offset) { return bytes_.at(offset); }

void MemoryBiosDataArea::Write(uint16_t offset, uint8_t value) {
  bytes_.at(offset) = value;
}

}  // namespace sgpt
