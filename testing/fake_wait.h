#pragma once

#include <chrono>
#include <functional>

#include "platform/wait.h"

namespace sgpt {

// An input wait that returns at once, so tests never sleep. It records the
// longest timeout asked for, and `onWait` lets a test act while the program
// waits (push the next key, advance a clock, look at the screen).
class FakeWait : public InputWait {
 public:
  void WaitForInput(int keyboardFd, int lineFd,
                    std::chrono::milliseconds timeout) override;

  int waits = 0;
  std::chrono::milliseconds longestTimeout{0};
  std::function<void()> onWait;
};

}  // namespace sgpt
