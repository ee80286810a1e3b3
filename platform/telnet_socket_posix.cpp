/*
 * Runs a caller's telnet line over a socket whose descriptor number arrives as text. Open checks
 * the number and takes it over. Input goes from the socket through the telnet filter into a buffer
 * that HasInput refills and ReadByte empties, while the filter's replies go straight back out. A
 * lost connection found while reading, sending or polling is kept in one flag, which stays set
 * until the next Open and is what the ports report as carrier.
 */
#include "platform/telnet_socket_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "platform/dos_error.h"

namespace sgpt {
namespace {

// These errors mean the connection is gone, which counts as carrier loss and not as a fault to
// throw.
bool IsHangUpErrno(int err) {
  return err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ETIMEDOUT ||
         err == EHOSTUNREACH || err == ENETUNREACH;
}

[[noreturn]] void ThrowNotASocket(const std::string& handle, const std::string& why) {
  throw DosError(error_code::kCommPortIo,
                 "socket handle \"" + handle + "\" is not an open telnet socket: " + why);
}

}  // namespace

std::optional<int> DescriptorOfHandle(std::string_view handle) {
  // Digits are checked first because from_chars would accept a minus sign. It reports overflow
  // itself, so "4294967296" gives nothing.
  if (handle.empty() ||
      handle.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int fd = 0;
  const auto [end, error] =
      std::from_chars(handle.data(), handle.data() + handle.size(), fd);
  if (error != std::errc() || end != handle.data() + handle.size()) return std::nullopt;
  return fd;
}

TelnetSocketChannel::TelnetSocketChannel(std::string handle)
    : handle_(std::move(handle)) {}

TelnetSocketChannel::~TelnetSocketChannel() { Close(); }

void TelnetSocketChannel::Open(std::string_view) {
  const std::optional<int> fd = DescriptorOfHandle(handle_);
  if (!fd) ThrowNotASocket(handle_, "not a descriptor number");
  struct stat status {};
  if (fstat(*fd, &status) != 0) ThrowNotASocket(handle_, std::strerror(errno));
  if (!S_ISSOCK(status.st_mode)) ThrowNotASocket(handle_, "not a socket");
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(*fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    ThrowNotASocket(handle_, "not a stream socket");
  }
  // The flag belongs to this descriptor alone, not to the BBS's copy: a
  // SysOp's shell must not hold the caller's connection.
  const int flags = fcntl(*fd, F_GETFD);
  if (flags >= 0) fcntl(*fd, F_SETFD, flags | FD_CLOEXEC);
  // Set only after every check has passed: a handle that is refused is never stored, and so never
  // closed by this channel.
  fd_ = *fd;
  peerGone_ = false;
}

void TelnetSocketChannel::Write(std::string_view bytes) {
  if (fd_ < 0) throw DosError(error_code::kCommPortIo, "telnet socket is not open");
  // Escaping is done here and not in SendAll, because the filter's replies contain 255 as a
  // command byte that must go out single.
  SendAll(TelnetEscape(bytes));
}

void TelnetSocketChannel::SendAll(std::string_view bytes) {
  while (!bytes.empty() && !peerGone_) {
    const ssize_t sent =
        send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent >= 0) {
      // A send may take only part of the bytes; the loop goes on with the rest.
      bytes.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      pollfd out{fd_, POLLOUT, 0};
      // Waits for room without a time limit. The result is not needed, as the next send reports
      // any error.
      poll(&out, 1, -1);
      continue;
    }
    if (IsHangUpErrno(errno)) {
      peerGone_ = true;
      return;
    }
    throw DosError(error_code::kCommPortIo,
                   std::string("telnet socket write failed: ") + std::strerror(errno));
  }
}

void TelnetSocketChannel::Fill() {
  if (fd_ < 0 || peerGone_) return;
  char buffer[512];
  const ssize_t got = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
  // On a stream socket, 0 bytes means the far end has finished sending.
  if (got == 0 || (got < 0 && IsHangUpErrno(errno))) {
    peerGone_ = true;
    return;
  }
  if (got < 0) return;  // nothing waiting, or interrupted: the next pass reads again
  TelnetFilter::Received received = filter_.Receive(std::string_view(buffer, got));
  input_.erase(0, next_);
  next_ = 0;
  input_ += received.data;
  SendAll(received.replies);
}

bool TelnetSocketChannel::HasInput() {
  // Buffered bytes come first, so input received before a hang-up can still be read. If only
  // telnet commands arrived, the buffer stays empty and the answer is false.
  if (next_ == input_.size()) Fill();
  return next_ < input_.size();
}

char TelnetSocketChannel::ReadByte() {
  // Returns 0 when the buffer is empty and never reads the socket, so HasInput must be asked
  // first.
  return next_ < input_.size() ? input_[next_++] : 0;
}

void TelnetSocketChannel::Close() {
  if (fd_ >= 0) close(fd_);
  // Makes a second Close, such as the destructor's, do nothing.
  fd_ = -1;
}

bool TelnetSocketChannel::PeerGone() {
  if (fd_ < 0 || peerGone_) return peerGone_;
  pollfd line{fd_, POLLIN | POLLRDHUP, 0};
  // Polling with no timeout sees the hang-up without taking any input, even while unread bytes are
  // waiting.
  if (poll(&line, 1, 0) > 0 && (line.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
    peerGone_ = true;
  }
  return peerGone_;
}

uint8_t TelnetSocketPorts::In(uint16_t) {
  return channel_.PeerGone() ? uart::kCts : uart::kCts | uart::kCarrierDetect;
}

}  // namespace sgpt
