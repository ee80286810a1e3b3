#pragma once

#include <termios.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/linux/recent_look_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/clock.h"
#include "platform/pc/open_text.h"

namespace sgpt {

// One caller connection on host descriptors: a serial device, a
// pseudo-terminal, an inherited socket or the door's own standard input and
// output. It moves bytes and tells the modem lines; what the bytes mean
// (a telnet stream, say) is the business of the channel on top of it.
//
// A connection notices the other side hanging up (POLLHUP, end of file, EIO,
// a reset) and from then on is HungUp(): writes are dropped, no input comes,
// and the modem status reads carrier off. Nothing it does waits: what the
// peer cannot take yet is held, and the door waits for room with its own
// deadlines (OutputDescriptor()).
//
// A descriptor shared with the BBS (standard I/O, one handed over) keeps its
// file status flags as the BBS set them, whatever ends the door, a SIGKILL
// included: a socket is read and written with MSG_DONTWAIT, anything else
// through a private open file description of the same file, opened
// non-blocking; where the kernel gives none, it is polled before each read
// and written in small pieces after a poll.
//
// Its looks at the kernel are timed on `clock`'s monotonic reading.
class LineConnection {
 public:
  // Opens a device by path: O_NOCTTY, non-blocking. Throws DosError 57 when
  // it is missing or cannot be opened.
  static LineConnection OpenDevice(const std::string& path, Clock& clock);
  // The door's standard input and output; neither is closed with the
  // connection, and a terminal there gets its settings back on Close().
  static LineConnection StandardIo(Clock& clock);
  // A descriptor the door inherited (a socket or a serial descriptor); it is
  // taken over and closed with the connection, its terminal settings given
  // back as they were.
  static LineConnection Adopt(int fd, Clock& clock);
  // A TCP connection the door makes to `host` (an IPv4 or IPv6 address, or
  // localhost) at `service` (a port number, 1 to 65535), as to a BBS that
  // listens for its door on the loopback. Throws DosError 57 for any other
  // host and when the connection is refused, fails or is not made within
  // kConnectLimitMilliseconds.
  static LineConnection Connect(const std::string& host, const std::string& service,
                                Clock& clock);
  // A board waits for its door on the loopback, where a connection is made
  // at once; a host that does not answer must not hold the caller longer.
  static constexpr int kConnectLimitMilliseconds = 10000;

  LineConnection(LineConnection&& other) noexcept;
  LineConnection& operator=(LineConnection&& other) noexcept;
  ~LineConnection();

  // Raw mode, CLOCAL, no HUPCL and no hardware flow control, then the open
  // text's settings. Does nothing to a descriptor that is not a terminal.
  // Throws DosError 64 when the terminal refuses the settings.
  void ApplySettings(const PortSettings& settings);

  // Sends the bytes after those still held, as far as the peer takes them
  // now; the rest is held. Bytes for a peer that hung up are dropped
  // (HungUp() tells); any other failure throws DosError 57.
  void Write(std::string_view bytes);
  // Sends what is held as far as the peer takes it now; the bytes still held.
  size_t SendHeld();
  // True when a received byte is waiting; never blocks.
  bool HasInput();
  // The next received byte; only after HasInput() said so.
  char ReadByte();
  // The received bytes not yet read, up to `most`, taken at once without
  // reading the line again.
  std::string_view TakeReceived(size_t most);
  // Closes the data descriptors and drops what is held; the modem lines keep
  // answering.
  void Close();

  bool HungUp();
  // A wait that watched the input descriptor has just ended with it showing
  // no hang-up (nor, on a socket, the peer's end of sending): where input
  // and output are one descriptor, that answers the next hang-up look.
  void NoteNoHangUp() {
    if (inFd_.fd == outFd_.fd) hangUpLook_.Answered();
  }
  int InputDescriptor() const { return inFd_.fd; }
  // The descriptor that becomes writable when held bytes can move on.
  int OutputDescriptor() const { return outFd_.fd; }
  // Modem status register bits (CTS 10h, carrier detect 80h) as the lines
  // stand. Without modem lines CTS is on and carrier on until a hang-up. An
  // answer a few milliseconds old is given again without asking the device:
  // the door looks after every line it sends.
  uint8_t ModemStatus();
  // Modem control register bits DTR (01h) and RTS (02h); nothing without
  // modem lines.
  std::optional<uint8_t> ModemControl();
  void SetModemControl(uint8_t value);

 private:
  // How bytes move on one descriptor without waiting.
  enum class Access {
    kOwn,     // a description of the door's own, non-blocking
    kSocket,  // a shared socket: MSG_DONTWAIT on every call
    kPolled,  // shared and not to be reopened: poll, then a small transfer
  };
  struct Descriptor {
    int fd = -1;
    Access access = Access::kOwn;
    bool owned = false;  // closed with the connection
  };
  // The descriptor to move bytes on for `fd`, which the BBS shares.
  static Descriptor Private(int fd, bool owned);

  LineConnection(Descriptor in, Descriptor out, Clock& clock);
  void ProbeModemLines();
  void CheckForHangUp();
  // read(2) or write(2) as the descriptor's access allows; EAGAIN when it
  // would have to wait.
  ssize_t ReadSome(char* buffer, size_t size);
  ssize_t WriteSome(std::string_view bytes);

  Descriptor inFd_;
  Descriptor outFd_;
  // A descriptor the BBS handed over, closed with the connection after the
  // private one made from it.
  int adoptedFd_ = -1;
  // A second descriptor of the device for the modem lines: it outlives
  // Close(), so DTR can be raised after the port is closed, as on a UART.
  UniqueFd modemFd_;
  bool modemLines_ = false;
  bool hungUp_ = false;
  // The hang-up check and the modem status as last asked of the kernel: a
  // hang-up or a modem line need only be seen within a few milliseconds.
  static constexpr std::chrono::milliseconds kAnswerStandsFor{2};
  RecentLook hangUpLook_;
  RecentLook statusLook_;
  uint8_t status_ = 0;
  // What standard input and output, or an inherited descriptor, had before
  // the door changed them: the terminal is shared with the BBS.
  struct Saved {
    int fd;
    termios settings;
  };
  std::optional<Saved> savedIn_, savedOut_;
  static std::optional<Saved> SaveState(int fd);
  std::string received_;
  size_t next_ = 0;
  std::string held_;
};

// Raw mode, CLOCAL, no HUPCL, no hardware flow control, then the speed,
// parity, data and stop bits the open text gives. False for a speed termios
// has no constant for.
bool SetLineTermios(termios& t, const PortSettings& open);

// Maps the modem lines as ioctl(TIOCMGET) reports them onto the UART's
// modem status (CTS, carrier detect) and modem control (DTR, RTS) bits.
uint8_t ModemStatusBits(int lines);
uint8_t ModemControlBits(int lines);

}  // namespace sgpt
