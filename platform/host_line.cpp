/*
 * Supplies a BIOS data area held in memory, a serial channel that refuses to open or write, and
 * fixed port readings.
 */
#include "platform/host_line.h"

#include "platform/dos_error.h"

namespace sgpt {

MemoryBiosDataArea::MemoryBiosDataArea() {
  // Low byte first, these two bytes form the word 0x02F8.
  bytes_[0x02] = 0xF8;
  bytes_[0x03] = 0x02;
}

uint8_t MemoryBiosDataArea::Read(uint16_t offset) { return bytes_.at(offset); }

void MemoryBiosDataArea::Write(uint16_t offset, uint8_t value) {
  bytes_.at(offset) = value;
}

void HostSerialChannel::Open(std::string_view openText) {
  const bool knownPort = openText.starts_with("COM1:") || openText.starts_with("COM2:");
  // The match is case-sensitive: "com1:" gets the bad-name error, "COM1:" the port error.
  if (!knownPort) {
    throw DosError(error_code::kBadFileName, "no such port: " + std::string(openText));
  }
  throw DosError(error_code::kCommPortIo,
                 "serial ports are not served by this build: " + std::string(openText));
}

void HostSerialChannel::Write(std::string_view) {
  throw DosError(error_code::kCommPortIo, "serial port is not open");
}

uint8_t NoModemLinesPorts::In(uint16_t) { return uart::kCts | uart::kCarrierDetect; }

}  // namespace sgpt
