#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

namespace sgpt {

// What the writes below return when a write takes nothing and reports no error.
inline constexpr int kNothingWritten = -1;

// Writes `pending` at the descriptor through interruptions and short writes,
// taking what is written off its front. Returns 0 once all is written, else
// the errno of the write that failed (EAGAIN where a non-blocking descriptor
// is full, for the caller to wait and call again) or kNothingWritten.
// Async-signal-safe, write and errno only: the terminal rescue's handler
// writes through it.
[[nodiscard]] inline int WritePending(int descriptor, std::string_view& pending) {
  while (!pending.empty()) {
    const ssize_t written = ::write(descriptor, pending.data(), pending.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return kNothingWritten;
    pending.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// WritePending for a caller that has no use for what is left after a failure.
[[nodiscard]] inline int WriteAll(int descriptor, std::string_view bytes) {
  return WritePending(descriptor, bytes);
}

}  // namespace sgpt
