/*
 * Carries the door's serial traffic to whichever connection the host's settings or a handed-over
 * handle pick. An open parses the open text, settles on a target and has OpenOn make the
 * connection; from then on reads, writes and descriptors go to the slot of connections_ that port_
 * names, by way of telnet_ when that is set. HostIoPorts answers UART register accesses from the
 * same slots. HostLine builds these parts and joins them to the environment.
 */
#include "platform/linux/line/host_line_posix.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/linux/line/telnet_socket_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/open_text.h"

namespace sgpt {
HostSerialChannel::HostSerialChannel(Clock& clock,
                                     std::function<const char*(int port)> settingFor,
                                     LineOptions options)
    : clock_(clock), settingFor_(std::move(settingFor)), options_(std::move(options)) {}

// A --line that is present but empty still hides the host's setting, and ComPortTargetFor then
// gives the port's default device.
const char* HostSerialChannel::SettingFor(int port) const {
  return options_.line ? options_.line->c_str() : settingFor_(port);
}

// Once an open has chosen its target, that choice is the answer, even after Close(). Before that
// the settings are only compared with "-", and nothing is opened to find out.
bool HostSerialChannel::StandardIoIsCallers() const {
  if (targetChosen_) return standardIo_;
  if (options_.line) return *options_.line == "-";
  for (int port : {0, 1, 2}) {
    const char* setting = settingFor_(port);
    if (setting != nullptr && std::string_view(setting) == "-") return true;
  }
  return false;
}

LineConnection HostSerialChannel::Connect(const ComPortTarget& target) {
  switch (target.kind) {
    case ComPortTarget::Kind::kStandardIo:
      return LineConnection::StandardIo(clock_);
    case ComPortTarget::Kind::kDescriptor:
      return LineConnection::Adopt(target.fd, clock_);
    case ComPortTarget::Kind::kConnect:
      return LineConnection::Connect(target.host, target.service, clock_);
    case ComPortTarget::Kind::kDevice:
      break;
  }
  return LineConnection::OpenDevice(target.device, clock_);
}

void HostSerialChannel::OpenOn(const PortSettings& settings, const ComPortTarget& target,
                               bool telnet) {
  Close();
  // Noted before connecting, so that StandardIoIsCallers answers for this target even while
  // Connect runs or after it throws.
  targetChosen_ = true;
  standardIo_ = target.kind == ComPortTarget::Kind::kStandardIo;
  // COM0: has no UART of its own: a caller the host serves there answers at
  // COM1's registers, where the door reads them.
  port_ = settings.port == 0 ? 1 : settings.port;
  // The old connection is destroyed before Connect runs, where the assignment alone would keep it
  // until the new one was made. If Connect throws, the slot stays empty and ConnectionOf gives
  // nullptr.
  connections_[port_].reset();
  connections_[port_] = Connect(target);
  connections_[port_]->ApplySettings(settings);
  // Telnet is tested first because such a line has the kind kDescriptor and would otherwise be
  // named "serial". Write puts this name in front of its errors.
  channelName_ = telnet                                            ? "telnet"
                 : target.kind == ComPortTarget::Kind::kStandardIo ? "standard I/O"
                 : target.kind == ComPortTarget::Kind::kConnect    ? "connect"
                                                                   : "serial";
  if (telnet) {
    telnet_.emplace(options_.askTerminalType);
    telnet_->Start(*connections_[port_]);
  } else {
    telnet_.reset();
  }
  // Set last, so a throw from any step above leaves the line closed for every method that checks
  // open_.
  open_ = true;
}

PortSettings HostSerialChannel::SettingsOf(std::string_view openText) const {
  try {
    if (!openText.starts_with("COM0:") || !ServesCom0())
      return ParsePortSettings(openText);
    // The text is parsed as COM1's, with the five characters of "COM0:" replaced, so both take the
    // same settings. Port 0 is put back afterwards because Open looks up the setting by it.
    PortSettings settings = ParsePortSettings("COM1:" + std::string(openText.substr(5)));
    settings.port = 0;
    return settings;
  } catch (const DosError& error) {
    throw DosError::Telling(error.code(), error.what());
  }
}

std::string HostSerialChannel::Tried(int port) const {
  if (options_.line) return "--line " + *options_.line;
  const char* setting = settingFor_(port);
  if (setting != nullptr && *setting != '\0') {
    return ComPortSettingName(port) + "=" + setting;
  }
  return "COM" + std::to_string(port) + ": " + ComPortTargetFor(port, nullptr).device;
}

void HostSerialChannel::Open(std::string_view openText) {
  const PortSettings settings = SettingsOf(openText);
  try {
    ComPortTarget target = ComPortTargetFor(settings.port, SettingFor(settings.port));
    if (target.kind != ComPortTarget::Kind::kDescriptor)
      return OpenOn(settings, target, false);
    // A descriptor named in the setting is taken as a DOOR32.SYS handle is:
    // a connected socket speaks telnet (unless SGPT_TELNET=0), anything else
    // is a serial line.
    const std::string handle = std::to_string(target.fd);
    // Asked of the number in the setting, before target.fd is replaced by the descriptor
    // OpenDescriptorOf returns.
    const bool socket = IsConnectedStreamSocket(handle);
    target.fd = OpenDescriptorOf(handle);
    OpenOn(settings, target, socket && options_.telnetOnSockets);
  } catch (const DosError& error) {
    throw DosError::Telling(error.code(), Tried(settings.port) + ": " + error.what());
  }
}

void HostSerialChannel::OpenHandedOver(std::string_view openText,
                                       const HandedOverLine& line) {
  const PortSettings settings = SettingsOf(openText);
  const char* setting = SettingFor(settings.port);
  // An empty setting counts as none here, so the handle is used and not the default device that
  // Open would take.
  if (setting != nullptr && *setting != '\0') return Open(openText);
  try {
    if (NamesNoDescriptor(line.handle)) {
      return OpenOn(settings, ComPortTarget{ComPortTarget::Kind::kStandardIo}, false);
    }
    // The kind that came with the handle decides here, whereas Open has to ask the descriptor
    // itself.
    const bool socket = line.kind == HandedOverLine::Kind::kTelnet;
    const int fd = socket ? TelnetSocketOf(line.handle) : OpenDescriptorOf(line.handle);
    OpenOn(settings, ComPortTarget{ComPortTarget::Kind::kDescriptor, "", fd},
           socket && options_.telnetOnSockets);
  } catch (const DosError& error) {
    throw DosError::Telling(error.code(),
                            "DOOR32.SYS handle " + line.handle + ": " + error.what());
  }
}

bool HostSerialChannel::HandleIsConnectedSocket(std::string_view handle) const {
  return IsConnectedStreamSocket(handle);
}

bool HostSerialChannel::ServesCom0() const {
  return options_.line.has_value() || Com0SettingServesACaller(settingFor_(0));
}

void HostSerialChannel::Write(std::string_view bytes) {
  // Thrown outside the try, so this error goes out without a channel name.
  if (!open_) throw DosError(error_code::kCommPortIo, "the serial port is not open");
  try {
    if (telnet_) {
      telnet_->Write(*connections_[port_], bytes);
    } else {
      connections_[port_]->Write(bytes);
    }
  } catch (const DosError& error) {
    throw DosError::Telling(error.code(), channelName_ + " line: " + error.what());
  }
}

size_t HostSerialChannel::SendHeld() {
  if (!open_) return 0;
  // The telnet opening goes ahead of the held bytes, so the caller is asked even if the door has
  // written nothing yet.
  if (telnet_) telnet_->SendOpening(*connections_[port_]);
  return connections_[port_]->SendHeld();
}

int HostSerialChannel::SendDescriptor() const {
  return open_ ? connections_[port_]->OutputDescriptor() : -1;
}

bool HostSerialChannel::HasInput() {
  if (!open_) return false;
  return telnet_ ? telnet_->HasInput(*connections_[port_])
                 : connections_[port_]->HasInput();
}

// A closed line gives 0, which a received NUL byte gives as well, so HasInput has to be asked
// first to tell them apart.
char HostSerialChannel::ReadByte() {
  if (!open_) return 0;
  return telnet_ ? telnet_->ReadByte() : connections_[port_]->ReadByte();
}

// A second call leaves the connection alone. OpenOn relies on the open_ check too: before the
// first open port_ is 0, and that slot is empty.
void HostSerialChannel::Close() {
  if (open_) connections_[port_]->Close();
  open_ = false;
  telnet_.reset();
}

int HostSerialChannel::WaitDescriptor() const {
  return open_ ? connections_[port_]->InputDescriptor() : -1;
}

void HostSerialChannel::NoteNoHangUp() {
  if (open_) connections_[port_]->NoteNoHangUp();
}

// TERM describes the terminal the door was started on, so it counts only when the caller is on
// standard I/O; a device or plain descriptor gives an empty hint.
CallerTerminalHint HostSerialChannel::TerminalHint() const {
  if (open_ && telnet_) {
    return {CallerTerminalHint::Source::kTelnet, telnet_->TerminalType(),
            telnet_->TerminalTypeSettled()};
  }
  if (!open_ || !standardIo_) return {};
  const char* term = std::getenv("TERM");
  return {CallerTerminalHint::Source::kStandardIo, term != nullptr ? term : ""};
}

// Slot 0 is never filled, as OpenOn puts COM0 at port 1. The range check comes first, so a wrong
// port number does not index past the array.
LineConnection* HostSerialChannel::ConnectionOf(int port) {
  if (port < 1 || port > 2 || !connections_[port]) return nullptr;
  return &*connections_[port];
}

namespace {

constexpr uint8_t kDtrAndRts = uart::kDtr | uart::kRts;

// COM1 or COM2 for a register address, and whether it is the modem status
// register (else the modem control register); port 0 for any other address.
struct Register {
  int port;
  bool status;
};

Register RegisterAt(uint16_t address) {
  switch (address) {
    case uart::kCom1ModemControl:
      return {1, false};
    case uart::kCom1ModemStatus:
      return {1, true};
    case uart::kCom2ModemControl:
      return {2, false};
    case uart::kCom2ModemStatus:
      return {2, true};
    default:
      return {0, false};
  }
}

// Read from the status register of a port without a connection, so that a door checking carrier
// does not take its caller for gone.
constexpr uint8_t kLineWithoutModemSignals = uart::kCts | uart::kCarrierDetect;

}  // namespace

uint8_t HostIoPorts::In(uint16_t address) {
  const Register reg = RegisterAt(address);
  if (reg.port == 0) return 0xFF;  // nothing answers at that address
  LineConnection* connection = channel_.ConnectionOf(reg.port);
  if (reg.status) {
    return connection != nullptr ? connection->ModemStatus() : kLineWithoutModemSignals;
  }
  uint8_t value = control_[reg.port];
  if (connection != nullptr) {
    // Only DTR and RTS are taken from the line. With 0x0B stored and DTR alone (0x01) on the line,
    // 0x08 is kept and the door reads 0x09.
    if (const std::optional<uint8_t> lines = connection->ModemControl())
      value = static_cast<uint8_t>((value & ~kDtrAndRts) | *lines);
  }
  return value;
}

void HostIoPorts::Out(uint16_t address, uint8_t value) {
  const Register reg = RegisterAt(address);
  if (reg.port == 0 || reg.status) return;
  // Kept whether or not there is a connection, so that In can give the value back.
  control_[reg.port] = value;
  if (LineConnection* connection = channel_.ConnectionOf(reg.port))
    connection->SetModemControl(value);
}

namespace {

LineOptions HostLineOptions(std::optional<std::string> line, bool askTerminalType) {
  const char* telnet = std::getenv("SGPT_TELNET");
  // Only the exact text "0" turns telnet off; an unset or empty variable leaves it on.
  return {std::move(line), telnet == nullptr || std::string_view(telnet) != "0",
          askTerminalType};
}

}  // namespace

// Members are built in the order the class declares them, not the order written here: settings_
// must come before channel_, whose options ask whether it is complete, and channel_ before
// terminal_, which is given it. The setting's name is a temporary string, but the pointer returned
// is getenv's own and outlives it.
HostLine::HostLine(std::optional<std::string> line, Clock& clock)
    : settings_(CallerTerminalSettingsOf(std::getenv("SGPT_CALLER_TERM"),
                                         std::getenv("SGPT_CALLER_CHARSET"))),
      channel_(
          clock, [](int port) { return std::getenv(ComPortSettingName(port).c_str()); },
          HostLineOptions(std::move(line), !settings_.Complete())),
      terminal_(channel_, settings_, clock) {}

}  // namespace sgpt
