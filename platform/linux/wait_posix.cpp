/*
 * Turns one poll call into a WaitResult indexed by the caller's own places. The input wait is the
 * combined wait with no output descriptor.
 */
#include "platform/linux/wait_posix.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/pc/wait.h"

namespace sgpt {

WaitResult PollWait::WaitForInput(std::span<const int> descriptors,
                                  std::chrono::milliseconds timeout) {
  return WaitForInputOrRoom(descriptors, -1, timeout);
}

WaitResult PollWait::WaitForInputOrRoom(std::span<const int> descriptors, int output,
                                        std::chrono::milliseconds timeout) {
  std::array<pollfd, WaitResult::kMostDescriptors + 1> fds;
  std::array<size_t, WaitResult::kMostDescriptors> places;
  nfds_t count = 0;
  for (size_t place = 0; place < descriptors.size() && place < fds.size(); ++place) {
    if (descriptors[place] < 0) continue;
    fds[count] = pollfd{descriptors[place], POLLIN | POLLRDHUP, 0};
    // Skipped descriptors leave the two numberings apart: given {-1, 7}, descriptor 7 sits in
    // fds[0] and places[0] is 1, so the result speaks of place 1.
    places[count++] = place;
  }
  const nfds_t inputs = count;
  if (output >= 0) fds[count++] = pollfd{output, POLLOUT, 0};
  // A negative timeout would make poll wait forever; here -5 ms becomes 0 and returns at once. Too
  // long a one is cut to what an int holds.
  const auto milliseconds =
      std::clamp<std::chrono::milliseconds::rep>(timeout.count(), 0, INT_MAX);
  WaitResult result;
  // An interrupted wait (EINTR, a resized terminal) only ends the pass early;
  // the caller makes its checks and waits again.
  const int ready = poll(fds.data(), count, static_cast<int>(milliseconds));
  if (ready < 0) return result;
  result.SetAnswered();
  if (ready == 0) return result;
  if (inputs < count && fds[inputs].revents != 0) result.SetRoom();
  for (nfds_t i = 0; i < inputs; ++i) {
    // These are tested apart because one descriptor may report several: a closed pipe can still
    // hold bytes to read.
    if ((fds[i].revents & (POLLIN | POLLPRI)) != 0) result.SetReadable(places[i]);
    if ((fds[i].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
      result.SetHungUp(places[i]);
    if ((fds[i].revents & POLLRDHUP) != 0) result.SetShutDown(places[i]);
  }
  return result;
}

}  // namespace sgpt
