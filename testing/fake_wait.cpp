/*
 * Records what each wait was asked for and returns without sleeping; the plain wait goes through
 * the other one with -1 as its output.
 */
#include "testing/fake_wait.h"

#include <algorithm>

namespace sgpt {

WaitResult FakeWait::WaitForInput(std::span<const int> waitedOn,
                                  std::chrono::milliseconds timeout) {
  return WaitForInputOrRoom(waitedOn, -1, timeout);
}

WaitResult FakeWait::WaitForInputOrRoom(std::span<const int> waitedOn, int watched,
                                        std::chrono::milliseconds timeout) {
  ++waits;
  output = watched;
  longestTimeout = std::max(longestTimeout, timeout);
  timeouts.push_back(timeout);
  descriptors.assign(waitedOn.begin(), waitedOn.end());
  // Runs after the recording and before `result` is read, so the hook sees this wait's values and
  // can change its answer.
  if (onWait) onWait();
  return result;
}

}  // namespace sgpt
