#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "platform/pc/wait.h"

namespace sgpt {

// An input wait that returns at once, so tests never sleep. It records every
// timeout asked for and the descriptors of the last wait, and `onWait` lets a
// test act while the program waits (push the next key, advance a clock, look
// at the screen). The wait reports `result` unless `onWait` changes it.
class FakeWait : public InputWait {
 public:
  WaitResult WaitForInput(std::span<const int> waitedOn,
                          std::chrono::milliseconds timeout) override;
  // Records `output` too (-1 for a wait that watches none).
  WaitResult WaitForInputOrRoom(std::span<const int> waitedOn, int watched,
                                std::chrono::milliseconds timeout) override;

  int waits = 0;
  std::chrono::milliseconds longestTimeout{0};
  std::vector<std::chrono::milliseconds> timeouts;
  std::vector<int> descriptors;
  int output = -1;
  WaitResult result;
  std::function<void()> onWait;
};

}  // namespace sgpt
