#include "testing/fake_wait.h"

#include <algorithm>

namespace sgpt {

WaitResult FakeWait::WaitForInput(std::span<const int> waitedOn,
                                  std::chrono::milliseconds timeout) {
  ++waits;
  longestTimeout = std::max(longestTimeout, timeout);
  timeouts.push_back(timeout);
  descriptors.assign(waitedOn.begin(), waitedOn.end());
  if (onWait) onWait();
  return result;
}

}  // namespace sgpt
