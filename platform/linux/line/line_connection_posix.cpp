#include "platform/linux/line/line_connection_posix.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "platform/pc/dos_error.h"
#include "platform/pc/serial_channel.h"

namespace sgpt {
namespace {

using uart::kCarrierDetect;
using uart::kCts;
using uart::kDtr;
using uart::kRts;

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

// The system's answer, after what failed when that is not the open itself.
[[noreturn]] void Fail(int code, const std::string& what = {}) {
  throw DosError(
      code, what.empty() ? std::strerror(errno) : what + ": " + std::strerror(errno));
}

// An open text's settings as the SysOp wrote them: "14400,N,8,1".
std::string OpenTextSettings(const PortSettings& open) {
  std::string text;
  const auto add = [&text](const std::string& field) {
    text += (text.empty() ? "" : ",") + field;
  };
  if (open.speed) add(std::to_string(*open.speed));
  if (open.parity) add(std::string(1, *open.parity));
  if (open.dataBits) add(std::to_string(*open.dataBits));
  if (open.stopBits) add(std::to_string(*open.stopBits));
  return text;
}

// The errors by which a descriptor says that its other side has gone.
bool IsHangUpError(int err) {
  return err == EIO || err == EPIPE || err == ECONNRESET || err == ENOTCONN ||
         err == ENXIO || err == ETIMEDOUT;
}

}  // namespace

bool SetLineTermios(termios& t, const PortSettings& open) {
  // Raw mode would reset the framing to 8N1; what the open text leaves out
  // stays as the device had it.
  const tcflag_t framing = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;
  const tcflag_t kept = t.c_cflag & framing;
  cfmakeraw(&t);
  t.c_cflag = (t.c_cflag & ~framing) | kept;
  t.c_cflag |= CLOCAL | CREAD;
  // Closing must not drop DTR: the door raises it itself after the close.
  t.c_cflag &= ~(HUPCL | CRTSCTS);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (open.speed) {
    bool known = false;
    for (const RateSpeed& entry : kSpeeds) {
      if (entry.rate != *open.speed) continue;
      if (cfsetispeed(&t, entry.speed) != 0 || cfsetospeed(&t, entry.speed) != 0)
        return false;
      known = true;
    }
    if (!known) return false;
  }
  if (open.parity) {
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
    t.c_cflag = (t.c_cflag & ~CSIZE) | kSizes[*open.dataBits - 5];
  }
  if (open.stopBits) {
    t.c_cflag = *open.stopBits == 2 ? t.c_cflag | CSTOPB : t.c_cflag & ~CSTOPB;
  }
  return true;
}

uint8_t ModemStatusBits(int lines) {
  return static_cast<uint8_t>(((lines & TIOCM_CTS) ? kCts : 0) |
                              ((lines & TIOCM_CAR) ? kCarrierDetect : 0));
}

uint8_t ModemControlBits(int lines) {
  return static_cast<uint8_t>(((lines & TIOCM_DTR) ? kDtr : 0) |
                              ((lines & TIOCM_RTS) ? kRts : 0));
}

LineConnection::LineConnection(Descriptor in, Descriptor out, Clock& clock)
    : inFd_(in),
      outFd_(out),
      hangUpLook_(clock, kAnswerStandsFor),
      statusLook_(clock, kAnswerStandsFor) {
  // A caller gone from a pipe must come back as a failed write (a hang-up),
  // not end the process.
  signal(SIGPIPE, SIG_IGN);
}

LineConnection LineConnection::OpenDevice(const std::string& path, Clock& clock) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail(error_code::kCommPortIo);
  LineConnection connection(Descriptor{fd, Access::kOwn, true},
                            Descriptor{fd, Access::kOwn, false}, clock);
  connection.ProbeModemLines();
  return connection;
}

std::optional<LineConnection::Saved> LineConnection::SaveState(int fd) {
  termios settings;
  if (tcgetattr(fd, &settings) != 0) return std::nullopt;
  return Saved{fd, settings};
}

LineConnection::Descriptor LineConnection::Private(int fd, bool owned) {
  struct stat status {};
  if (fstat(fd, &status) != 0) return {fd, Access::kPolled, owned};
  if (S_ISSOCK(status.st_mode)) return {fd, Access::kSocket, owned};
  // A pseudo-terminal's master opened again would be a new pseudo-terminal.
  int ptyNumber = 0;
  const bool ptyMaster = ioctl(fd, TIOCGPTN, &ptyNumber) == 0;
  // Opening the file again through /proc gives a description of the door's
  // own (a terminal, a pipe), whose flags the BBS does not see.
  const int mode = fcntl(fd, F_GETFL);
  if (mode >= 0 && !ptyMaster) {
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int own =
        open(path.c_str(), (mode & O_ACCMODE) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    struct stat reopened {};
    // Only the same file will do.
    if (own >= 0 && fstat(own, &reopened) == 0 && reopened.st_dev == status.st_dev &&
        reopened.st_ino == status.st_ino && reopened.st_rdev == status.st_rdev) {
      return {own, Access::kOwn, true};
    }
    if (own >= 0) close(own);
  }
  return {fd, Access::kPolled, owned};
}

LineConnection LineConnection::StandardIo(Clock& clock) {
  LineConnection connection(Private(STDIN_FILENO, false), Private(STDOUT_FILENO, false),
                            clock);
  connection.savedIn_ = SaveState(STDIN_FILENO);
  connection.savedOut_ = SaveState(STDOUT_FILENO);
  return connection;
}

LineConnection LineConnection::Adopt(int fd, Clock& clock) {
  // The close-on-exec flag is this descriptor's alone: a program the door
  // starts (the SysOp's shell) must not hold the caller's connection.
  const int fdFlags = fcntl(fd, F_GETFD);
  if (fdFlags >= 0) fcntl(fd, F_SETFD, fdFlags | FD_CLOEXEC);
  Descriptor in = Private(fd, true);
  Descriptor out = in;
  out.owned = false;
  LineConnection connection(in, out, clock);
  if (in.fd != fd) connection.adoptedFd_ = fd;
  // The BBS keeps its own copy of the descriptor for the rest of the call:
  // the terminal settings it shares go back as they were.
  connection.savedIn_ = SaveState(fd);
  connection.ProbeModemLines();
  return connection;
}

namespace {

// A socket address the door can connect to without a name service (a
// statically linked door has none): an IPv4 or IPv6 address, or localhost.
std::optional<sockaddr_storage> AddressOf(const std::string& host, uint16_t port,
                                          socklen_t* length) {
  sockaddr_storage address{};
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
  const std::string& numeric = host == "localhost" ? "127.0.0.1" : host;
  if (inet_pton(AF_INET, numeric.c_str(), &v4->sin_addr) == 1) {
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    *length = sizeof *v4;
    return address;
  }
  if (inet_pton(AF_INET6, numeric.c_str(), &v6->sin6_addr) == 1) {
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    *length = sizeof *v6;
    return address;
  }
  return std::nullopt;
}

}  // namespace

LineConnection LineConnection::Connect(const std::string& host,
                                       const std::string& service, Clock& clock) {
  socklen_t length = 0;
  const std::optional<sockaddr_storage> address =
      AddressOf(host, static_cast<uint16_t>(std::stoi(service)), &length);
  if (!address) {
    throw DosError(error_code::kCommPortIo, host + " is not an address or localhost");
  }
  UniqueFd fd(socket(address->ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) Fail(error_code::kCommPortIo);
  if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), length) != 0) {
    if (errno != EINPROGRESS) Fail(error_code::kCommPortIo);
    pollfd writable{fd.get(), POLLOUT, 0};
    int ready;
    while ((ready = poll(&writable, 1, kConnectLimitMilliseconds)) < 0 &&
           errno == EINTR) {
    }
    if (ready == 0) errno = ETIMEDOUT;
    int error = ready > 0 ? 0 : errno;
    socklen_t size = sizeof error;
    if (ready > 0 && getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
      error = errno;
    }
    if (error != 0) {
      errno = error;
      Fail(error_code::kCommPortIo);
    }
  }
  // The caller's keys come back one by one: each echo goes out at once.
  const int on = 1;
  setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  const int connected = fd.Release();
  return LineConnection(Descriptor{connected, Access::kOwn, true},
                        Descriptor{connected, Access::kOwn, false}, clock);
}

LineConnection::LineConnection(LineConnection&& other) noexcept
    : hangUpLook_(other.hangUpLook_), statusLook_(other.statusLook_) {
  *this = std::move(other);
}

LineConnection& LineConnection::operator=(LineConnection&& other) noexcept {
  if (this != &other) {
    Close();
    inFd_ = std::exchange(other.inFd_, Descriptor{});
    outFd_ = std::exchange(other.outFd_, Descriptor{});
    adoptedFd_ = std::exchange(other.adoptedFd_, -1);
    modemFd_ = std::move(other.modemFd_);
    modemLines_ = other.modemLines_;
    hungUp_ = other.hungUp_;
    hangUpLook_ = other.hangUpLook_;
    statusLook_ = other.statusLook_;
    status_ = other.status_;
    savedIn_ = std::exchange(other.savedIn_, std::nullopt);
    savedOut_ = std::exchange(other.savedOut_, std::nullopt);
    received_ = std::move(other.received_);
    next_ = other.next_;
    held_ = std::move(other.held_);
  }
  return *this;
}

LineConnection::~LineConnection() { Close(); }

void LineConnection::ProbeModemLines() {
  int lines = 0;
  modemLines_ = ioctl(inFd_.fd, TIOCMGET, &lines) == 0;
  if (modemLines_) modemFd_ = UniqueFd(fcntl(inFd_.fd, F_DUPFD_CLOEXEC, 0));
  modemLines_ = modemFd_.get() >= 0;
}

void LineConnection::ApplySettings(const PortSettings& settings) {
  for (int fd : {inFd_.fd, outFd_.fd}) {
    termios t;
    if (tcgetattr(fd, &t) != 0) continue;  // a socket or a pipe has no settings
    if (!SetLineTermios(t, settings) || tcsetattr(fd, TCSANOW, &t) != 0) {
      throw DosError(error_code::kBadFileName,
                     "refuses the settings " + OpenTextSettings(settings));
    }
    if (outFd_.fd == inFd_.fd) break;
  }
}

namespace {

// A shared descriptor without a description of the door's own is written
// after a poll in pieces this small: a terminal with room for some bytes
// takes them without blocking.
constexpr size_t kPolledPiece = 256;

bool PollSays(int fd, short events) {
  pollfd p{fd, events, 0};
  while (poll(&p, 1, 0) < 0) {
    if (errno != EINTR) return true;  // the transfer itself tells what is wrong
  }
  return (p.revents & (events | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

}  // namespace

ssize_t LineConnection::ReadSome(char* buffer, size_t size) {
  switch (inFd_.access) {
    case Access::kSocket:
      return recv(inFd_.fd, buffer, size, MSG_DONTWAIT);
    case Access::kPolled:
      if (!PollSays(inFd_.fd, POLLIN)) {
        errno = EAGAIN;
        return -1;
      }
      break;
    case Access::kOwn:
      break;
  }
  return read(inFd_.fd, buffer, size);
}

ssize_t LineConnection::WriteSome(std::string_view bytes) {
  switch (outFd_.access) {
    case Access::kSocket:
      return send(outFd_.fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    case Access::kPolled:
      if (!PollSays(outFd_.fd, POLLOUT)) {
        errno = EAGAIN;
        return -1;
      }
      bytes = bytes.substr(0, kPolledPiece);
      break;
    case Access::kOwn:
      break;
  }
  return write(outFd_.fd, bytes.data(), bytes.size());
}

void LineConnection::Write(std::string_view bytes) {
  if (hungUp_ || outFd_.fd < 0) return;
  held_.append(bytes);
  SendHeld();
}

size_t LineConnection::SendHeld() {
  size_t sent = 0;
  while (sent < held_.size() && !hungUp_) {
    const ssize_t written = WriteSome(std::string_view(held_).substr(sent));
    if (written > 0) {
      sent += static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (written == 0 || !IsHangUpError(errno))
      Fail(error_code::kCommPortIo, "cannot write to the line");
    hungUp_ = true;  // a reset, EIO from a closed pseudo-terminal
  }
  if (hungUp_) {
    held_.clear();
  } else {
    held_.erase(0, sent);
  }
  return held_.size();
}

bool LineConnection::HasInput() {
  if (next_ < received_.size()) return true;
  if (hungUp_ || inFd_.fd < 0) return false;
  char buffer[4096];
  ssize_t count;
  do {
    count = ReadSome(buffer, sizeof buffer);
  } while (count < 0 && errno == EINTR);
  if (count > 0) {
    received_.assign(buffer, static_cast<size_t>(count));
    next_ = 0;
    return true;
  }
  if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    hungUp_ = true;  // end of file, EIO from a closed pseudo-terminal, a reset
  }
  return false;
}

char LineConnection::ReadByte() {
  return next_ < received_.size() ? received_[next_++] : 0;
}

std::string_view LineConnection::TakeReceived(size_t most) {
  const std::string_view taken =
      std::string_view(received_).substr(next_, std::min(most, received_.size() - next_));
  next_ += taken.size();
  return taken;
}

void LineConnection::CheckForHangUp() {
  if (hungUp_ || inFd_.fd < 0 || !hangUpLook_.Due()) return;
  pollfd fds[2] = {{inFd_.fd, POLLIN | POLLRDHUP, 0}, {outFd_.fd, 0, 0}};
  const nfds_t count = outFd_.fd != inFd_.fd ? 2 : 1;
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
  if (!modemLines_) return kCts | kCarrierDetect;
  if (!statusLook_.Due()) return status_;
  int lines = 0;
  if (ioctl(modemFd_.get(), TIOCMGET, &lines) != 0) {
    hungUp_ = true;  // the device has gone (a USB adapter pulled out)
    return kCts;
  }
  status_ = ModemStatusBits(lines);
  return status_;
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
    int lines = line;
    ioctl(modemFd_.get(), (value & bit) ? TIOCMBIS : TIOCMBIC, &lines);
  }
}

void LineConnection::Close() {
  for (std::optional<Saved>* saved : {&savedIn_, &savedOut_}) {
    if (*saved) tcsetattr((*saved)->fd, TCSANOW, &(*saved)->settings);
    saved->reset();
  }
  for (const Descriptor& d : {inFd_, outFd_}) {
    if (d.owned && d.fd >= 0) close(d.fd);
  }
  if (adoptedFd_ >= 0) close(adoptedFd_);
  inFd_ = outFd_ = Descriptor{};
  adoptedFd_ = -1;
  held_.clear();
}

}  // namespace sgpt
