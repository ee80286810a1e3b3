/*
 * Runs the caller's serial line over POSIX descriptors and answers UART register access for it. An
 * open parses the open text, picks a target for its port and puts a new LineConnection in that
 * port's slot; Write, HasInput and ReadByte then use the slot of port_ while open_ is set.
 * HostIoPorts reaches the same slots by port number through ConnectionOf, so register access does
 * not depend on open_.
 */
#include <fcntl.h>

#include <cstdlib>

#include "platform/dos_error.h"
#include "platform/host_line.h"
#include "platform/open_text.h"

namespace sgpt {
namespace {

// The descriptor a drop file names, when it is one this process has open.
int DescriptorOf(const std::string& handle) {
  // Nine digits give at most 999999999, which fits a 32-bit int, so std::stoi cannot overflow;
  // "12" passes, while "-1" and "0x3" fail the digit test.
  if (handle.empty() || handle.size() > 9 ||
      handle.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const int fd = std::stoi(handle);
  // F_GETFD changes nothing on the descriptor and fails for a number that is not open.
  return fcntl(fd, F_GETFD) >= 0 ? fd : -1;
}

}  // namespace

HostSerialChannel::HostSerialChannel(std::function<const char*(int port)> settingFor,
                                     int wakeFd)
    : settingFor_(std::move(settingFor)), wakeFd_(wakeFd) {}

LineConnection HostSerialChannel::Connect(const ComPortTarget& target) {
  switch (target.kind) {
    case ComPortTarget::Kind::kStandardIo:
      return LineConnection::StandardIo(wakeFd_);
    case ComPortTarget::Kind::kDescriptor:
      return LineConnection::Adopt(target.fd, wakeFd_);
    case ComPortTarget::Kind::kDevice:
      break;
  }
  return LineConnection::OpenDevice(target.device, wakeFd_);
}

void HostSerialChannel::OpenOn(const OpenText& settings, const ComPortTarget& target) {
  // Close ends the port open until now, which may be another one. The slot is emptied before
  // Connect, so an old connection to the same device is gone before the new one is made. open_ is
  // set last: a throw from Connect or ApplySettings leaves the channel closed.
  Close();
  connections_[settings.port].reset();
  connections_[settings.port] = Connect(target);
  port_ = settings.port;
  connections_[port_]->ApplySettings(settings);
  open_ = true;
}

void HostSerialChannel::Open(std::string_view openText) {
  const OpenText settings = ParseOpenText(openText);
  OpenOn(settings, ComPortTargetFor(settings.port, settingFor_(settings.port)));
}

void HostSerialChannel::OpenHandedOver(std::string_view openText,
                                       const HandedOverLine& line) {
  const OpenText settings = ParseOpenText(openText);
  const char* setting = settingFor_(settings.port);
  // A non-empty setting for the port wins over the handed-over line, whatever kind of line that
  // is.
  if (setting != nullptr && *setting != '\0') return Open(openText);
  if (line.kind != HandedOverLine::Kind::kSerial) {
    throw DosError(error_code::kCommPortIo, "telnet connections are not served here");
  }
  const int fd = DescriptorOf(line.handle);
  if (fd < 0) {
    throw DosError(error_code::kCommPortIo,
                   "no open descriptor " + line.handle + " handed over");
  }
  OpenOn(settings, ComPortTarget{ComPortTarget::Kind::kDescriptor, "", fd});
}

void HostSerialChannel::Write(std::string_view bytes) {
  if (!open_) throw DosError(error_code::kCommPortIo, "the serial port is not open");
  connections_[port_]->Write(bytes);
}

bool HostSerialChannel::HasInput() { return open_ && connections_[port_]->HasInput(); }

char HostSerialChannel::ReadByte() { return open_ ? connections_[port_]->ReadByte() : 0; }

void HostSerialChannel::Close() {
  if (open_) connections_[port_]->Close();
  open_ = false;
}

int HostSerialChannel::WaitDescriptor() const {
  return open_ ? connections_[port_]->InputDescriptor() : -1;
}

// Close does not empty a slot, so a port that was opened once still gives its connection here. The
// pointer holds until that port is opened again.
LineConnection* HostSerialChannel::ConnectionOf(int port) {
  if (port < 1 || port > 2 || !connections_[port]) return nullptr;
  return &*connections_[port];
}

namespace {

constexpr uint8_t kDtrAndRts = 0x03;

// COM1 or COM2 for a register address, and whether it is the modem status
// register (else the modem control register); port 0 for any other address.
struct Register {
  int port;
  bool status;
};

Register RegisterAt(uint16_t address) {
  switch (address) {
    case 0x3FC:
      return {1, false};
    case 0x3FE:
      return {1, true};
    case 0x2FC:
      return {2, false};
    case 0x2FE:
      return {2, true};
    default:
      return {0, false};
  }
}

constexpr uint8_t kLineWithoutModemSignals = 0x10 | 0x80;  // CTS and carrier on

}  // namespace

uint8_t HostIoPorts::In(uint16_t address) {
  const Register reg = RegisterAt(address);
  if (reg.port == 0) return 0xFF;  // nothing answers at that address
  LineConnection* connection = channel_.ConnectionOf(reg.port);
  if (reg.status) {
    return connection != nullptr ? connection->ModemStatus() : kLineWithoutModemSignals;
  }
  // The last value written supplies the bits the line does not report: 0Bh stored and 01h from the
  // line read as 09h.
  uint8_t value = control_[reg.port];
  if (connection != nullptr) {
    if (const std::optional<uint8_t> lines = connection->ModemControl())
      value = static_cast<uint8_t>((value & ~kDtrAndRts) | *lines);
  }
  return value;
}

void HostIoPorts::Out(uint16_t address, uint8_t value) {
  const Register reg = RegisterAt(address);
  if (reg.port == 0 || reg.status) return;
  // Kept even without a connection, so that In can give it back.
  control_[reg.port] = value;
  if (LineConnection* connection = channel_.ConnectionOf(reg.port))
    connection->SetModemControl(value);
}

// The environment is read at each open, not when the line is built.
HostLine::HostLine(int wakeFd)
    : channel_([](int port) { return std::getenv(ComPortSettingName(port).c_str()); },
               wakeFd) {}

}  // namespace sgpt
