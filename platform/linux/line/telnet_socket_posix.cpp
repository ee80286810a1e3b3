#include "platform/linux/line/telnet_socket_posix.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <utility>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

constexpr size_t kMostBytesAtOnce = 4096;
constexpr int kMostRounds = 16;

[[noreturn]] void Refuse(const std::string& why) {
  throw DosError(error_code::kCommPortIo, why);
}

}  // namespace

std::optional<int> DescriptorOfHandle(std::string_view handle) {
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

bool NamesNoDescriptor(std::string_view handle) {
  if (!handle.starts_with('-')) return false;
  const std::string_view digits = handle.substr(1);
  return !digits.empty() &&
         digits.find_first_not_of("0123456789") == std::string_view::npos &&
         digits.find_first_not_of('0') != std::string_view::npos;
}

int OpenDescriptorOf(std::string_view handle) {
  const std::optional<int> fd = DescriptorOfHandle(handle);
  if (!fd) Refuse("not a descriptor number");
  const int fdFlags = fcntl(*fd, F_GETFD);
  if (fdFlags < 0)
    Refuse(std::string("no descriptor the BBS passed on: ") + std::strerror(errno));
  // What the BBS passed on survived the exec, so it cannot be close-on-exec;
  // a descriptor that is was opened by the door itself.
  if (fdFlags & FD_CLOEXEC) Refuse("not passed on by the BBS");
  return *fd;
}

int TelnetSocketOf(std::string_view handle) {
  const int fd = OpenDescriptorOf(handle);
  struct stat status {};
  if (fstat(fd, &status) != 0) Refuse(std::strerror(errno));
  if (!S_ISSOCK(status.st_mode)) Refuse("not a socket");
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    Refuse("not a stream socket");
  }
  return fd;
}

bool IsConnectedStreamSocket(std::string_view handle) {
  const std::optional<int> fd = DescriptorOfHandle(handle);
  if (!fd) return false;
  const int fdFlags = fcntl(*fd, F_GETFD);
  if (fdFlags < 0 || (fdFlags & FD_CLOEXEC)) return false;
  struct stat status {};
  if (fstat(*fd, &status) != 0 || !S_ISSOCK(status.st_mode)) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(*fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM)
    return false;
  // A listening socket (a board leaks its own) has no peer.
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  return getpeername(*fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
}

void TelnetStream::Write(LineConnection& connection, std::string_view bytes) {
  connection.Write(std::exchange(opening_, "") + TelnetEscape(bytes));
}

void TelnetStream::SendOpening(LineConnection& connection) {
  if (!opening_.empty()) connection.Write(std::exchange(opening_, ""));
}

bool TelnetStream::ReadWaiting(LineConnection& connection) {
  // One read of the socket at most: a second would only find it empty after
  // a caller's key, and the next wait says when more has come.
  if (!connection.HasInput()) return false;
  TelnetFilter::Received received =
      filter_.Receive(connection.TakeReceived(kMostBytesAtOnce));
  // The opening goes first: the replies follow what it asked.
  if (!received.replies.empty())
    connection.Write(std::exchange(opening_, "") + received.replies);
  data_.erase(0, next_);
  next_ = 0;
  data_ += received.data;
  return true;
}

bool TelnetStream::HasInput(LineConnection& connection) {
  // A read's worth at a time, a bounded number of times, so that a caller who
  // keeps sending cannot hold the door here; a read that held only telnet
  // commands is followed by the next at once, as no wait would tell of bytes
  // already read.
  for (int round = 0; round < kMostRounds && next_ >= data_.size(); ++round) {
    if (!ReadWaiting(connection)) return false;
  }
  return next_ < data_.size();
}

void TelnetStream::Start(LineConnection& connection) {
  for (int round = 0; round < kMostRounds && ReadWaiting(connection); ++round) {
  }
  opening_ = filter_.Opening();
}

char TelnetStream::ReadByte() { return next_ < data_.size() ? data_[next_++] : 0; }

}  // namespace sgpt
