/*
 * Implements the input wait with poll, keeping no state between calls; one call can watch several
 * inputs and at most one output.
 */
#pragma once

#include <chrono>
#include <span>

#include "platform/pc/wait.h"

namespace sgpt {

// poll(2) on the descriptors.
class PollWait : public InputWait {
 public:
  WaitResult WaitForInput(std::span<const int> descriptors,
                          std::chrono::milliseconds timeout) override;
  WaitResult WaitForInputOrRoom(std::span<const int> descriptors, int output,
                                std::chrono::milliseconds timeout) override;
};

}  // namespace sgpt
