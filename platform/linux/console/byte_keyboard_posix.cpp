/*
 * Turns a descriptor's bytes into keys through one buffer: Poll hands out a byte at a time and
 * calls Fill only once the buffer is used up, so Fill may overwrite it.
 */
#include "platform/linux/console/byte_keyboard_posix.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace sgpt {

ByteKeyboard::ByteKeyboard(int fd) : fd_(fd) {}

std::optional<PcKey> ByteKeyboard::Poll() {
  for (;;) {
    if (next_ == buffer_.size()) Fill();
    if (next_ == buffer_.size()) return std::nullopt;
    auto byte = static_cast<uint8_t>(buffer_[next_++]);
    // The flag outlives the buffer, so a CR ending one read still swallows an LF opening the next.
    // In CR LF LF the second LF is an Enter again.
    bool lineFeedOfPair = byte == '\n' && afterCarriageReturn_;
    afterCarriageReturn_ = byte == '\r';
    if (lineFeedOfPair) continue;
    if (byte == '\r' || byte == '\n') return PcKey{13, 0, 0};
    return PcKey{byte, 0, 0};
  }
}

int ByteKeyboard::WaitDescriptor() const { return ended_ ? -1 : fd_; }

bool ByteKeyboard::AtEnd() const { return ended_ && next_ == buffer_.size(); }

void ByteKeyboard::Fill() {
  if (ended_) return;
  pollfd ready{fd_, POLLIN, 0};
  // The zero timeout keeps read from blocking on an empty pipe.
  if (poll(&ready, 1, 0) <= 0) return;
  char bytes[4096];
  ssize_t count = read(fd_, bytes, sizeof bytes);
  if (count > 0) {
    buffer_.assign(bytes, static_cast<size_t>(count));
    next_ = 0;
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // End of input, or an input that can no longer be read (closed, gone).
    ended_ = true;
  }
}

}  // namespace sgpt
