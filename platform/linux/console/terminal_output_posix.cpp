#include "platform/linux/console/terminal_output_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>

#include "platform/linux/write_all_posix.h"

namespace sgpt {
UniqueFd OpenOwnTerminalDescription(int descriptor) {
  std::array<char, 256> name{};
  if (ttyname_r(descriptor, name.data(), name.size()) != 0) return UniqueFd();
  UniqueFd own(::open(name.data(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat shared {};
  struct stat opened {};
  if (own.get() < 0 || ::fstat(descriptor, &shared) != 0 ||
      ::fstat(own.get(), &opened) != 0 || !S_ISCHR(opened.st_mode) ||
      opened.st_rdev != shared.st_rdev) {
    return UniqueFd();
  }
  return own;
}

TerminalOutput::TerminalOutput(int descriptor, HangUpSignal* hangUp,
                               std::chrono::milliseconds stallLimit)
    : shared_(descriptor),
      own_(OpenOwnTerminalDescription(descriptor)),
      hangUp_(hangUp),
      stallLimit_(stallLimit) {}

TerminalOutput::Result TerminalOutput::Write(std::string_view bytes) {
  using Clock = std::chrono::steady_clock;
  const int out = descriptor();
  const int hangUpDescriptor = hangUp_ != nullptr ? hangUp_->WaitDescriptor() : -1;
  Clock::time_point lastTaken = Clock::now();
  for (;;) {
    const size_t before = bytes.size();
    const int err = WritePending(out, bytes);
    if (err == 0) return Result::kWritten;
    if (err == EIO || err == ENXIO) return Result::kGone;
    // Any other failure drops the rest, as a terminal that lost bytes would.
    if (err != EAGAIN && err != EWOULDBLOCK) return Result::kWritten;
    if (bytes.size() != before) lastTaken = Clock::now();
    // The door is ending: a terminal with no room now is not waited for.
    if (hangUp_ != nullptr && hangUp_->Raised()) return Result::kStalled;
    int timeout = -1;
    if (stallLimit_ != std::chrono::milliseconds::max()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          lastTaken + stallLimit_ - Clock::now());
      if (left.count() <= 0) return Result::kStalled;
      timeout = static_cast<int>(std::min<int64_t>(left.count(), INT_MAX));
    }
    std::array<pollfd, 2> ready{pollfd{out, POLLOUT, 0},
                                pollfd{hangUpDescriptor, POLLIN, 0}};
    if (::poll(ready.data(), ready.size(), timeout) < 0) continue;  // EINTR
    if ((ready[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return Result::kGone;
    if ((ready[1].revents & POLLIN) != 0) hangUp_->NoteInputReady();
  }
}

}  // namespace sgpt
