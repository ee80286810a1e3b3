#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/linux/line/com_port_map_posix.h"
#include "platform/linux/line/line_connection_posix.h"
#include "platform/linux/line/telnet_socket_posix.h"
#include "platform/pc/bios_data_area.h"
#include "platform/pc/clock.h"
#include "platform/pc/open_text.h"
#include "platform/pc/serial_channel.h"
#include "services/caller_terminal_channel.h"

namespace sgpt {

// What the door is told about its line beside the host's port settings.
struct LineOptions {
  // The door's --line: the setting of whichever port the drop file names,
  // in place of the host's setting for that port.
  std::optional<std::string> line;
  // False with SGPT_TELNET=0: a socket handed over as a telnet connection
  // carries plain bytes (a bridge made it and speaks telnet itself).
  bool telnetOnSockets = true;
  // Whether a telnet caller is asked its terminal type: unless the host's
  // settings name the caller's terminal already.
  bool askTerminalType = true;
};

// The host's serial line: COM1 and COM2 opened from the open text on the
// device, descriptor or standard input and output that the host maps them
// to. The connection of a port stays after Close(), so its modem lines keep
// answering (HostIoPorts).
class HostSerialChannel : public SerialChannel {
 public:
  // `settingFor` gives the host's setting for COM 0, 1 or 2 (SGPT_COM1,
  // nullptr when unset; see ComPortTargetFor). On a telnet socket the door
  // opens with character mode and, when `options` say so, asks the client's
  // terminal type; both go with the first bytes sent (or SendHeld), and
  // TerminalHint tells when the answer is in. Its connections' looks are
  // counted on `clock`.
  HostSerialChannel(Clock& clock, std::function<const char*(int port)> settingFor,
                    LineOptions options = {});

  void Open(std::string_view openText) override;
  // A serial descriptor handed over is used as a device is, a telnet socket
  // with the telnet protocol spoken on it (plain bytes without
  // telnetOnSockets), and a negative handle, which names no descriptor, is
  // the caller on standard input and output; the host's own mapping of the
  // port, when it has one, wins over the handle.
  void OpenHandedOver(std::string_view openText, const HandedOverLine& line) override;
  // True with --line, or when the host's setting for COM0 (SGPT_COM0) puts a
  // caller there (Com0SettingServesACaller).
  bool ServesCom0() const override;
  bool HandleIsConnectedSocket(std::string_view handle) const override;
  bool IsOpen() const override { return open_; }
  void Write(std::string_view bytes) override;
  size_t SendHeld() override;
  int SendDescriptor() const override;
  bool HasInput() override;
  char ReadByte() override;
  void Close() override;
  int WaitDescriptor() const override;
  void NoteNoHangUp() override;
  std::string ChannelName() const override { return channelName_; }
  // The telnet client's terminal type, or TERM for a caller on standard I/O.
  CallerTerminalHint TerminalHint() const override;

  // The connection last opened for COM `port`, or nullptr.
  LineConnection* ConnectionOf(int port);

  // Whether the caller is on the door's standard input and output: the
  // line opened (or being opened) there, or, before an open, a setting that
  // puts any port there. Whatever is on standard I/O then is the caller's,
  // not the SysOp's.
  bool StandardIoIsCallers() const;

 private:
  // The setting the line of COM `port` follows: --line, else the host's.
  const char* SettingFor(int port) const;
  // That setting as the SysOp gave it, for the stderr line of a failed
  // open: "--line /dev/ttyUSB9", "SGPT_COM1=tcp:127.0.0.1:2323",
  // "COM1: /dev/ttyS0" without one.
  std::string Tried(int port) const;
  LineConnection Connect(const ComPortTarget& target);
  // The open text's settings; "COM0:" takes them as any port does when the
  // host serves it.
  PortSettings SettingsOf(std::string_view openText) const;
  void OpenOn(const PortSettings& settings, const ComPortTarget& target, bool telnet);

  Clock& clock_;
  std::function<const char*(int)> settingFor_;
  LineOptions options_;
  // Whether an open has chosen its connection (standardIo_ says which).
  bool targetChosen_ = false;
  std::array<std::optional<LineConnection>, 3> connections_;
  int port_ = 0;
  bool open_ = false;
  std::string channelName_ = "serial";
  // The connection chosen last is the door's standard input and output.
  bool standardIo_ = false;
  // Set while the open connection is a telnet socket the BBS handed over.
  std::optional<TelnetStream> telnet_;
};

// The UART registers of COM1 (3FCh, 3FEh) and COM2 (2FCh, 2FEh) on the modem
// lines of the connection behind each port. Without modem lines, or before a
// port was opened, CTS and carrier read on (carrier off once the other side
// has hung up) and DTR writes change nothing on the line.
class HostIoPorts : public IoPorts {
 public:
  explicit HostIoPorts(HostSerialChannel& channel) : channel_(channel) {}
  uint8_t In(uint16_t address) override;
  void Out(uint16_t address, uint8_t value) override;

 private:
  HostSerialChannel& channel_;
  // The modem control bits other than DTR and RTS read back as written;
  // a serial driver leaves an open port with DTR, RTS and OUT2 set.
  std::array<uint8_t, 3> control_{0x0B, 0x0B, 0x0B};
};

// The caller's line of the host: channel, UART registers and BIOS bytes,
// with COM0, COM1 and COM2 mapped by SGPT_COM0, SGPT_COM1 and SGPT_COM2
// (the door's --line, `line`, in place of the setting of the port the drop
// file names) and handed-over sockets taken as SGPT_TELNET says.
// The caller's terminal is decided from SGPT_CALLER_TERM and
// SGPT_CALLER_CHARSET, what the terminal answers and what the line tells,
// and the door's channel translates for it.
class HostLine {
 public:
  HostLine(std::optional<std::string> line, Clock& clock);
  SerialChannel& channel() { return terminal_; }
  bool StandardIoIsCallers() const { return channel_.StandardIoIsCallers(); }
  IoPorts& ports() { return ports_; }
  BiosDataArea& bios() { return bios_; }

 private:
  CallerTerminalSettings settings_;
  HostSerialChannel channel_;
  HostIoPorts ports_{channel_};
  MemoryBiosDataArea bios_;
  CallerTerminalChannel terminal_;
};

}  // namespace sgpt
