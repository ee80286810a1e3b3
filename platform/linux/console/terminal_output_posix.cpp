/*
 * Sends bytes to a terminal by alternating two steps: write what fits, then wait for room or for
 * the hang-up. The constructor opens a second, non-blocking description of the terminal, which
 * Write uses instead of the shared descriptor when there is one. The loop ends when nothing is
 * left to write, a write fails for good, or waiting is no longer allowed.
 */
#include "platform/linux/console/terminal_output_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>

#include "platform/linux/write_all_posix.h"

namespace sgpt {
UniqueFd OpenOwnTerminalDescription(int descriptor) {
  std::array<char, 256> name{};
  if (ttyname_r(descriptor, name.data(), name.size()) != 0) return UniqueFd();
  // A dup() would share its status flags with the original; a fresh open keeps O_NONBLOCK to this
  // description.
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

TerminalOutput::TerminalOutput(int descriptor, Clock& clock, OutputLimits limits)
    : shared_(descriptor),
      own_(OpenOwnTerminalDescription(descriptor)),
      clock_(clock),
      limits_(limits) {}

TerminalOutput::Result TerminalOutput::Write(std::string_view bytes) {
  const int out = descriptor();
  HangUpSignal* hangUp = limits_.hangUp;
  InputWait& wait = limits_.wait != nullptr ? *limits_.wait : poll_;
  const int hangUpDescriptor = hangUp != nullptr ? hangUp->WaitDescriptor() : -1;
  // The maximum means no limit and stays out of the sums below, where converting it to nanoseconds
  // would overflow.
  const bool limited = limits_.stallLimit != std::chrono::milliseconds::max();
  std::chrono::nanoseconds lastTaken =
      limited ? clock_.Monotonic() : std::chrono::nanoseconds{};
  for (;;) {
    const size_t before = bytes.size();
    const int err = WritePending(out, bytes);
    if (err == 0) return Result::kWritten;
    if (err == EIO || err == ENXIO) return Result::kGone;
    // Any other failure drops the rest, as a terminal that lost bytes would.
    if (err != EAGAIN && err != EWOULDBLOCK) return Result::kWritten;
    if (limited && bytes.size() != before) lastTaken = clock_.Monotonic();
    // The door is ending: a terminal with no room now is not waited for.
    if (hangUp != nullptr && hangUp->Raised()) return Result::kStalled;
    auto timeout = std::chrono::milliseconds::max();
    if (limited) {
      // Rounded up, so that 0.4 ms left waits 1 ms instead of becoming 0 and giving up early.
      timeout = std::chrono::ceil<std::chrono::milliseconds>(
          lastTaken + limits_.stallLimit - clock_.Monotonic());
      if (timeout.count() <= 0) return Result::kStalled;
    }
    // Without a hang-up signal the entry is -1, which poll(2) ignores.
    const WaitResult ready =
        wait.WaitForInputOrRoom(std::span<const int>(&hangUpDescriptor, 1), out, timeout);
    if (ready.Readable(0)) hangUp->NoteInputReady();
  }
}

}  // namespace sgpt
