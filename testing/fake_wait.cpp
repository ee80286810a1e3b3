#include "testing/fake_wait.h"

#include <algorithm>

namespace sgpt {

void FakeWait::WaitForInput(int, int, std::chrono::milliseconds timeout) {
  ++waits;
  longestTimeout = std::max(longestTimeout, timeout);
  if (onWait) onWait();
}

}  // namespace sgpt
