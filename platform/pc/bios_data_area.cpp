/*
 * Keeps the bytes in an array of 256, where `at` throws std::out_of_range for an offset of 256 or
 * more.
 */
#include "platform/pc/bios_data_area.h"

namespace sgpt {

MemoryBiosDataArea::MemoryBiosDataArea() {
  bytes_[bios::kCom2BaseLowOffset] = bios::kCom2BaseLow;
  bytes_[bios::kCom2BaseHighOffset] = bios::kCom2BaseHigh;
}

uint8_t MemoryBiosDataArea::Read(uint16_t offset) { return bytes_.at(offset); }

void MemoryBiosDataArea::Write(uint16_t offset, uint8_t value) {
  bytes_.at(offset) = value;
}

}  // namespace sgpt
