#include <poll.h>

#include <algorithm>
#include <climits>

#include "platform/wait.h"

namespace sgpt {

void PollWait::WaitForInput(int keyboardFd, int lineFd,
                            std::chrono::milliseconds timeout) {
  pollfd fds[2];
  nfds_t count = 0;
  for (int fd : {keyboardFd, lineFd}) {
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
  }
  const auto milliseconds =
      std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
  // An interrupted wait (EINTR, a resized terminal) only ends the pass early;
  // the caller makes its checks and waits again.
  poll(fds, count, static_cast<int>(milliseconds));
}

}  // namespace sgpt
