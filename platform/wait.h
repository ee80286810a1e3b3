#pragma once

#include <chrono>

namespace sgpt {

// Blocks until one of the given descriptors may have input, or the time is
// up. Programs call it in every input wait instead of spinning. Abstract so
// that tests can let time pass instead of sleeping.
class InputWait {
 public:
  virtual ~InputWait() = default;
  // Descriptors below 0 are ignored.
  virtual void WaitForInput(int keyboardFd, int lineFd,
                            std::chrono::milliseconds timeout) = 0;
};

// poll(2) on the descriptors.
class PollWait : public InputWait {
 public:
  void WaitForInput(int keyboardFd, int lineFd,
                    std::chrono::milliseconds timeout) override;
};

}  // namespace sgpt
