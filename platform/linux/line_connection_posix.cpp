/*
 * Carries one caller's bytes over POSIX descriptors and reads or drives the modem lines beside
 * them. A factory builds the connection, then ApplySettings() makes a terminal raw and both
 * descriptors non-blocking, so that Write() and HasInput() meet EAGAIN instead of a stall. Signs
 * that the peer has gone set the shared hungUp_ flag, which Write() and HasInput() test before
 * they touch the line. Close() gives saved flags and terminal settings back before it closes owned
 * descriptors, and leaves modemFd_ open.
 */
#include "platform/linux/line_connection_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/linux/write_all_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/serial_channel.h"

namespace sgpt {
namespace {

using uart::kCarrierDetect;
using uart::kCts;
using uart::kDtr;
using uart::kRts;

// Pairs a rate in plain numbers with its termios constant, since a speed_t value need not equal
// the rate it stands for.
struct RateSpeed {
  long rate;
  speed_t speed;
};

constexpr RateSpeed kSpeeds[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
    {3500000, B3500000}, {4000000, B4000000},
};

// The reason in the message comes from errno, so errno must still be that of the failed call.
[[noreturn]] void Fail(int code, const std::string& what) {
  throw DosError(code, what + ": " + std::strerror(errno));
}

// The errors by which a descriptor says that its other side has gone.
bool IsHangUpError(int err) {
  return err == EIO || err == EPIPE || err == ECONNRESET || err == ENOTCONN ||
         err == ENXIO || err == ETIMEDOUT;
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

bool SetLineTermios(termios& t, const OpenText& open) {
  // Raw mode would reset the framing to 8N1; what the open text leaves out
  // stays as the device had it.
  const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  const tcflag_t kept = t.c_cflag & framing;
  cfmakeraw(&t);
  // A device at 7E1 has CS7 and PARENB set; cfmakeraw() turns that into CS8 without parity, and
  // this line brings the kept bits back.
  t.c_cflag = (t.c_cflag & ~framing) | kept;
  // CLOCAL makes the terminal ignore the carrier line, so ModemStatus() has to ask for carrier
  // through TIOCMGET; CREAD turns the receiver on.
  t.c_cflag |= CLOCAL | CREAD;
  // Closing must not drop DTR: the door raises it itself after the close.
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (open.speed) {
    bool known = false;
    for (const RateSpeed& entry : kSpeeds) {
      // Only an exact match counts: 9600 is found, while 9601 leaves known false and the call
      // fails with t already partly changed.
      if (entry.rate != *open.speed) continue;
      if (cfsetispeed(&t, entry.speed) != 0 || cfsetospeed(&t, entry.speed) != 0)
        return false;
      known = true;
    }
    if (!known) return false;
  }
  if (open.parity) {
    // With the three bits cleared first, a letter without a case below leaves parity off. CMSPAR
    // fixes the parity bit: at 1 together with PARODD, at 0 without it.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (*open.parity) {
      case 'E':
        t.c_cflag |= PARENB;
        break;
      case 'O':
        t.c_cflag |= PARENB | PARODD;
        break;
      case 'M':
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
      case 'S':
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
  }
  if (open.dataBits) {
    constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // dataBits must be 5 to 8, as it picks the entry: 7 gives index 2, CS7.
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[*open.dataBits - 5];
  }
  if (open.stopBits) {
    t.c_cflag = *open.stopBits == 2 ? t.c_cflag | CSTOPB : t.c_cflag & ~CSTOPB;
  }
  return true;
}

uint8_t ModemStatusBits(int lines) {
  // Lines other than these two are dropped. CTS and carrier both up give 10h | 80h = 90h.
  return static_cast<uint8_t>(((lines & TIOCM_CTS) ? kCts : 0) |
                              ((lines & TIOCM_CAR) ? kCarrierDetect : 0));
}

uint8_t ModemControlBits(int lines) {
  return static_cast<uint8_t>(((lines & TIOCM_DTR) ? kDtr : 0) |
                              ((lines & TIOCM_RTS) ? kRts : 0));
}

LineConnection::LineConnection(int inFd, int outFd, bool ownsFds, int wakeFd)
    : inFd_(inFd), outFd_(outFd), ownsFds_(ownsFds), wakeFd_(wakeFd) {
  // A caller gone from a pipe or socket must come back as a failed write
  // (a hang-up), not end the process.
  signal(SIGPIPE, SIG_IGN);
}

LineConnection LineConnection::OpenDevice(const std::string& path, int wakeFd) {
  // O_NONBLOCK also keeps open() from waiting for carrier on a serial device, and O_NOCTTY keeps
  // the device from becoming the door's controlling terminal.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(error_code::kCommPortIo, "cannot open " + path);
  LineConnection connection(fd, fd, true, wakeFd);
  connection.ProbeModemLines();
  return connection;
}

LineConnection::Saved LineConnection::SaveState(int fd) {
  // Flags of -1 (F_GETFL failed) or empty settings (not a terminal) mark what Close() must not put
  // back.
  Saved saved{fd, fcntl(fd, F_GETFL), std::nullopt};
  termios settings;
  if (tcgetattr(fd, &settings) == 0) saved.settings = settings;
  return saved;
}

LineConnection LineConnection::StandardIo(int wakeFd) {
  // The modem lines are not probed here, so ModemStatus() reports carrier until a hang-up. Input
  // and output are saved separately because they can be different files.
  LineConnection connection(STDIN_FILENO, STDOUT_FILENO, false, wakeFd);
  connection.savedIn_ = SaveState(STDIN_FILENO);
  connection.savedOut_ = SaveState(STDOUT_FILENO);
  return connection;
}

LineConnection LineConnection::Adopt(int fd, int wakeFd) {
  LineConnection connection(fd, fd, true, wakeFd);
  // The BBS keeps its own copy of the descriptor for the rest of the call:
  // the status flags and terminal settings it shares go back as they were.
  connection.savedIn_ = SaveState(fd);
  // The close-on-exec flag is this descriptor's alone: a program the door
  // starts (the SysOp's shell) must not hold the caller's connection.
  const int fdFlags = fcntl(fd, F_GETFD);
  if (fdFlags >= 0) fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
  // Must come after SaveState(), or the saved flags would include the O_NONBLOCK added here.
  SetNonBlocking(fd);
  connection.ProbeModemLines();
  return connection;
}

// The members' default values make this work: the Close() inside the assignment finds descriptors
// of -1 and nothing saved.
LineConnection::LineConnection(LineConnection&& other) noexcept {
  *this = std::move(other);
}

LineConnection& LineConnection::operator=(LineConnection&& other) noexcept {
  if (this != &other) {
    Close();
    inFd_ = std::exchange(other.inFd_, -1);
    outFd_ = std::exchange(other.outFd_, -1);
    ownsFds_ = other.ownsFds_;
    wakeFd_ = other.wakeFd_;
    modemFd_ = std::move(other.modemFd_);
    modemLines_ = other.modemLines_;
    hungUp_ = other.hungUp_;
    // A moved-from optional still holds a value, so it is emptied explicitly; otherwise the
    // source's destructor would restore the old settings while this connection is in use.
    savedIn_ = std::exchange(other.savedIn_, std::nullopt);
    savedOut_ = std::exchange(other.savedOut_, std::nullopt);
    received_ = std::move(other.received_);
    next_ = other.next_;
  }
  return *this;
}

LineConnection::~LineConnection() { Close(); }

void LineConnection::ProbeModemLines() {
  int lines = 0;
  // modemLines_ ends up true only when the device answers TIOCMGET and the duplicate descriptor
  // could be made.
  modemLines_ = ioctl(inFd_, TIOCMGET, &lines) == 0;
  if (modemLines_) modemFd_ = UniqueFd(fcntl(inFd_, F_DUPFD_CLOEXEC, 0));
  modemLines_ = modemFd_.get() >= 0;
}

void LineConnection::ApplySettings(const OpenText& settings) {
  for (int fd : {inFd_, outFd_}) {
    termios t;
    if (tcgetattr(fd, &t) != 0) continue;  // a socket or a pipe has no settings
    // SetLineTermios() changes the local copy, so an unknown speed is refused before tcsetattr()
    // touches this descriptor.
    if (!SetLineTermios(t, settings) || tcsetattr(fd, TCSANOW, &t) != 0) {
      throw DosError(error_code::kBadFileName, "the port refuses these settings");
    }
    if (outFd_ == inFd_) break;
  }
  // Waits are poll's: a stalled peer must not hold a write past a hang-up.
  SetNonBlocking(inFd_);
  SetNonBlocking(outFd_);
}

// True means the write is worth another try. False makes Write() return and drop the remaining
// bytes, either because wakeFd_ became readable, which is tested first and so wins over a writable
// line, or because the line hung up.
bool LineConnection::WaitWritable() {
  pollfd fds[2] = {{outFd_, POLLOUT, 0}, {wakeFd_, POLLIN, 0}};
  const nfds_t count = wakeFd_ >= 0 ? 2 : 1;
  for (;;) {
    const int ready = poll(fds, count, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) Fail(error_code::kCommPortIo, "cannot wait for the line");
    if (count == 2 && (fds[1].revents & POLLIN)) return false;
    if (fds[0].revents & (POLLHUP | POLLERR)) {
      hungUp_ = true;
      return false;
    }
    return true;
  }
}

void LineConnection::Write(std::string_view bytes) {
  while (!hungUp_) {
    const int err = WritePending(outFd_, bytes);
    if (err == 0) return;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      if (!WaitWritable()) return;
    } else if (IsHangUpError(err)) {
      hungUp_ = true;
    } else {
      Fail(error_code::kCommPortIo, "cannot write to the line");
    }
  }
}

bool LineConnection::HasInput() {
  // Bytes already received are handed out even after a hang-up. Reading again only once next_ has
  // reached the end keeps assign() from overwriting unread bytes.
  if (next_ < received_.size()) return true;
  if (hungUp_ || inFd_ < 0) return false;
  char buffer[4096];
  const ssize_t count = read(inFd_, buffer, sizeof buffer);
  if (count > 0) {
    received_.assign(buffer, static_cast<size_t>(count));
    next_ = 0;
    return true;
  }
  if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
    hungUp_ = true;  // end of file, EIO from a closed pseudo-terminal, a reset
  }
  return false;
}

char LineConnection::ReadByte() {
  // An empty buffer gives 0, which looks the same as a received zero byte, hence the need for
  // HasInput() first.
  return next_ < received_.size() ? received_[next_++] : 0;
}

void LineConnection::CheckForHangUp() {
  if (hungUp_ || inFd_ < 0) return;
  // The output entry asks for no events because poll() reports POLLHUP, POLLERR and POLLNVAL
  // unasked; POLLRDHUP has to be requested. The zero timeout makes this a check without a wait.
  pollfd fds[2] = {{inFd_, POLLIN | POLLRDHUP, 0}, {outFd_, 0, 0}};
  const nfds_t count = outFd_ != inFd_ ? 2 : 1;
  if (poll(fds, count, 0) <= 0) return;
  for (nfds_t i = 0; i < count; ++i) {
    if (fds[i].revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) hungUp_ = true;
  }
}

bool LineConnection::HungUp() {
  CheckForHangUp();
  return hungUp_;
}

uint8_t LineConnection::ModemStatus() {
  if (HungUp()) return kCts;
  // Without modem lines the answer is 90h while the connection stands and 10h, CTS alone, once it
  // has hung up.
  if (!modemLines_) return kCts | kCarrierDetect;
  int lines = 0;
  if (ioctl(modemFd_.get(), TIOCMGET, &lines) != 0) {
    hungUp_ = true;  // the device has gone (a USB adapter pulled out)
    return kCts;
  }
  return ModemStatusBits(lines);
}

std::optional<uint8_t> LineConnection::ModemControl() {
  int lines = 0;
  if (!modemLines_ || ioctl(modemFd_.get(), TIOCMGET, &lines) != 0) return std::nullopt;
  return ModemControlBits(lines);
}

void LineConnection::SetModemControl(uint8_t value) {
  if (!modemLines_) return;
  for (const auto& [bit, line] :
       {std::pair{kDtr, TIOCM_DTR}, std::pair{kRts, TIOCM_RTS}}) {
    // Both requests take a pointer to a mask and change just the lines in it. A value of 01h
    // therefore raises DTR and drops RTS, in two separate calls.
    int lines = line;
    ioctl(modemFd_.get(), (value & bit) ? TIOCMBIS : TIOCMBIC, &lines);
  }
}

void LineConnection::Close() {
  // Restoring needs the descriptors still open, so it comes before close(). The reset() lets
  // Close() run again, as it does from the destructor, without restoring twice.
  for (std::optional<Saved>* saved : {&savedIn_, &savedOut_}) {
    if (!*saved) continue;
    if ((*saved)->settings) tcsetattr((*saved)->fd, TCSANOW, &*(*saved)->settings);
    if ((*saved)->flags >= 0) fcntl((*saved)->fd, F_SETFL, (*saved)->flags);
    saved->reset();
  }
  if (ownsFds_) {
    if (inFd_ >= 0) close(inFd_);
    if (outFd_ >= 0 && outFd_ != inFd_) close(outFd_);
  }
  inFd_ = outFd_ = -1;
}

}  // namespace sgpt
