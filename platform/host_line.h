#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/serial_channel.h"

namespace sgpt {

// BIOS data area bytes kept in the process; the COM2 base word starts at
// 02F8h as on a PC with two serial ports.
class MemoryBiosDataArea : public BiosDataArea {
 public:
  MemoryBiosDataArea();
  uint8_t Read(uint16_t offset) override;
  void Write(uint16_t offset, uint8_t value) override;

 private:
  std::array<uint8_t, 256> bytes_{};
};

// The host's serial line. COM ports are not served by this build: opening one
// fails as a device failure (error 57), and the modem lines read as a line
// without modem signals (CTS and carrier on, DTR writes ignored).
class HostSerialChannel : public SerialChannel {
 public:
  void Open(std::string_view openText) override;
  void OpenHandedOver(std::string_view openText, const HandedOverLine&) override {
    Open(openText);
  }
  bool IsOpen() const override { return false; }
  void Write(std::string_view bytes) override;
  bool HasInput() override { return false; }
  char ReadByte() override { return 0; }
  void Close() override {}
};

class NoModemLinesPorts : public IoPorts {
 public:
  uint8_t In(uint16_t address) override;
  void Out(uint16_t, uint8_t) override {}
};

// The caller's line of the host: channel, UART registers and BIOS bytes.
class HostLine {
 public:
  SerialChannel& channel() { return channel_; }
  IoPorts& ports() { return ports_; }
  BiosDataArea& bios() { return bios_; }

 private:
  HostSerialChannel channel_;
  NoModemLinesPorts ports_;
  MemoryBiosDataArea bios_;
};

}  // namespace sgpt
