#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sgpt {

// A connection the BBS left open for the door and named in its drop file.
struct HandedOverLine {
  enum class Kind { kSerial, kTelnet };
  Kind kind = Kind::kSerial;
  std::string handle;  // the descriptor number, as the drop file writes it
  bool operator==(const HandedOverLine&) const = default;
};

// What a line can tell of the terminal at the caller's end: the terminal
// type a telnet client gave, or the host's TERM for a caller on the door's
// standard input and output (BBS software that runs doors on a
// pseudo-terminal sets it to the caller's type).
struct CallerTerminalHint {
  enum class Source { kNone, kTelnet, kStandardIo };
  Source source = Source::kNone;
  std::string name;  // empty when the line was told none
  // False while a telnet client's terminal type is still awaited.
  bool settled = true;
  bool operator==(const CallerTerminalHint&) const = default;
};

// The caller's line as the serial driver offers it. Abstract so tests can
// play the caller and record every byte the door sends.
class SerialChannel {
 public:
  virtual ~SerialChannel() = default;
  // Opens the port from an open text such as "COM1:2400,N,8,1,CS,DS,CD".
  // Throws DosError 64 for an unusable port name, speed or settings and 57
  // when the device cannot be used.
  virtual void Open(std::string_view openText) = 0;
  // Opens the port of the open text on the connection the BBS handed over,
  // speaking the telnet protocol for the door on a telnet socket; when the
  // host maps that port itself, its mapping wins and this is Open. Throws
  // DosError 57 when the handle is not an open descriptor of that kind, and
  // as Open for the settings.
  virtual void OpenHandedOver(std::string_view openText, const HandedOverLine& line) = 0;
  // Whether the host puts a caller on a COM0: port line (a host that writes
  // COM0: for a remote caller on standard I/O); otherwise COM0: is the
  // console.
  virtual bool ServesCom0() const { return false; }
  // Whether `handle`, as a DOOR32.SYS writes it, names an open, connected
  // stream socket that the door inherited: the caller's connection, which a
  // board on Unix hands over beside comm type 0 (WWIV does). A console
  // session has none.
  virtual bool HandleIsConnectedSocket(std::string_view /*handle*/) const {
    return false;
  }
  virtual bool IsOpen() const = 0;
  // Sends the bytes unchanged, after any still held, as far as the line
  // takes them now; never waits: the rest is held, in order, for SendHeld().
  // Throws DosError 57 on a device failure.
  virtual void Write(std::string_view bytes) = 0;
  // Sends what is held as far as the line takes it now; the bytes still
  // held. A line that hung up holds nothing; Close() drops what is held.
  virtual size_t SendHeld() { return 0; }
  // A descriptor that becomes writable when held bytes can move on, or -1.
  virtual int SendDescriptor() const { return -1; }
  virtual bool HasInput() = 0;
  // One received byte; only after HasInput() said so.
  virtual char ReadByte() = 0;
  virtual void Close() = 0;
  // A descriptor that becomes readable when input may be waiting, or -1.
  virtual int WaitDescriptor() const { return -1; }
  // A wait that watched WaitDescriptor() has just ended with it showing no
  // hang-up: that answers the line's next look for one.
  virtual void NoteNoHangUp() {}
  // How the caller is connected, for the SysOp's listing of the doors:
  // "serial", "standard I/O", "telnet" or "connect".
  virtual std::string ChannelName() const { return "serial"; }
  // What the open line tells of the caller's terminal.
  virtual CallerTerminalHint TerminalHint() const { return {}; }
  // The caller's terminal asked what it is, once the line is open and before
  // anything else goes to the caller (`colourCaller`: the drop file says
  // the caller takes ANSI colour, so a question in escape sequences can be
  // sent). True when there are answers to wait for; TerminalAnswered then
  // reads what came and tells whether every answer is in, and
  // EndTerminalWait ends the wait, all in or not, and decides.
  virtual bool AskTerminal(bool /*colourCaller*/) { return false; }
  virtual bool TerminalAnswered() { return true; }
  virtual void EndTerminalWait() {}
  // What the line decided of the caller's terminal and from what, as the
  // SysOp reads it ("VT, UTF-8, measured"); empty when it translates nothing.
  virtual std::string TerminalDecisionText() const { return {}; }
};

// The UART registers the door reads and writes by address: the modem control
// register (3FCh, 2FCh) and the modem status register (3FEh, 2FEh).
class IoPorts {
 public:
  virtual ~IoPorts() = default;
  virtual uint8_t In(uint16_t address) = 0;
  virtual void Out(uint16_t address, uint8_t value) = 0;
};

// The BIOS data area bytes the door patches: the COM2 base word at
// 0040:0002 (low byte) and 0040:0003 (high byte).
class BiosDataArea {
 public:
  virtual ~BiosDataArea() = default;
  virtual uint8_t Read(uint16_t offset) = 0;
  virtual void Write(uint16_t offset, uint8_t value) = 0;
};

namespace uart {
// The registers' addresses: COM1's UART at 3F8h, COM2's at 2F8h.
inline constexpr uint16_t kCom1ModemControl = 0x3FC;
inline constexpr uint16_t kCom1ModemStatus = 0x3FE;
inline constexpr uint16_t kCom2ModemControl = 0x2FC;
inline constexpr uint16_t kCom2ModemStatus = 0x2FE;
// Modem control register bits.
inline constexpr uint8_t kDtr = 0x01;
inline constexpr uint8_t kRts = 0x02;
// Modem status register bits.
inline constexpr uint8_t kCts = 0x10;
inline constexpr uint8_t kCarrierDetect = 0x80;
}  // namespace uart

namespace bios {
// The BIOS data area's COM2 base word (offsets of its low and high byte)
// and the base a PC with a second serial port has there, 02F8h.
inline constexpr uint16_t kCom2BaseLowOffset = 0x02;
inline constexpr uint16_t kCom2BaseHighOffset = 0x03;
inline constexpr uint8_t kCom2BaseLow = 0xF8;
inline constexpr uint8_t kCom2BaseHigh = 0x02;
}  // namespace bios

}  // namespace sgpt
