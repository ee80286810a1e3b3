#pragma once

#include <termios.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/open_text.h"

namespace sgpt {

// One caller connection on host descriptors: a serial device, a
// pseudo-terminal, an inherited socket or the door's own standard input and
// output. It moves bytes and tells the modem lines; what the bytes mean
// (a telnet stream, say) is the business of the channel on top of it.
//
// A connection notices the other side hanging up (POLLHUP, end of file, EIO,
// a reset) and from then on is HungUp(): writes are dropped, no input comes,
// and the modem status reads carrier off. Writes and reads never block on a
// stalled peer once `wakeFd` (the host's hang-up signal) becomes readable.
class LineConnection {
 public:
  // Opens a device by path: O_NOCTTY, non-blocking. Throws DosError 57 when
  // it is missing or cannot be opened.
  static LineConnection OpenDevice(const std::string& path, int wakeFd);
  // The door's standard input and output; neither is closed with the
  // connection, and a terminal there gets its settings back on Close().
  static LineConnection StandardIo(int wakeFd);
  // A descriptor the door inherited (a socket or a serial descriptor); it is
  // taken over and closed with the connection, its shared status flags and
  // terminal settings given back as they were.
  static LineConnection Adopt(int fd, int wakeFd);

  LineConnection(LineConnection&& other) noexcept;
  LineConnection& operator=(LineConnection&& other) noexcept;
  ~LineConnection();

  // Raw mode, CLOCAL, no HUPCL and no hardware flow control, then the open
  // text's settings. Does nothing to a descriptor that is not a terminal.
  // Throws DosError 64 when the terminal refuses the settings.
  void ApplySettings(const OpenText& settings);

  // Writes every byte, retrying short writes. A write the hang-up stopped is
  // dropped (HungUp() tells); any other failure throws DosError 57.
  void Write(std::string_view bytes);
  // True when a received byte is waiting; never blocks.
  bool HasInput();
  // The next received byte; only after HasInput() said so.
  char ReadByte();
  // Closes the data descriptors; the modem lines keep answering.
  void Close();

  bool HungUp();
  int InputDescriptor() const { return inFd_; }
  // Modem status register bits (CTS 10h, carrier detect 80h) as the lines
  // stand. Without modem lines CTS is on and carrier on until a hang-up.
  uint8_t ModemStatus();
  // Modem control register bits DTR (01h) and RTS (02h); nothing without
  // modem lines.
  std::optional<uint8_t> ModemControl();
  void SetModemControl(uint8_t value);

 private:
  LineConnection(int inFd, int outFd, bool ownsFds, int wakeFd);
  void ProbeModemLines();
  void CheckForHangUp();
  bool WaitWritable();

  int inFd_ = -1;
  int outFd_ = -1;
  bool ownsFds_ = false;
  int wakeFd_ = -1;
  // A second descriptor of the device for the modem lines: it outlives
  // Close(), so DTR can be raised after the port is closed, as on a UART.
  UniqueFd modemFd_;
  bool modemLines_ = false;
  bool hungUp_ = false;
  // What standard input and output, or an inherited descriptor, had before
  // the door changed them: the descriptions are shared with the BBS.
  struct Saved {
    int fd;
    int flags;
    std::optional<termios> settings;
  };
  std::optional<Saved> savedIn_, savedOut_;
  static Saved SaveState(int fd);
  std::string received_;
  size_t next_ = 0;
};

// Raw mode, CLOCAL, no HUPCL, no hardware flow control, then the speed,
// parity, data and stop bits the open text gives. False for a speed termios
// has no constant for.
bool SetLineTermios(termios& t, const OpenText& open);

// Maps the modem lines as ioctl(TIOCMGET) reports them onto the UART's
// modem status (CTS, carrier detect) and modem control (DTR, RTS) bits.
uint8_t ModemStatusBits(int lines);
uint8_t ModemControlBits(int lines);

}  // namespace sgpt
