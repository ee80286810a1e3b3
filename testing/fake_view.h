#pragma once

#include <cstdint>
#include <vector>

#include "platform/screen_view.h"
#include "platform/text_screen.h"

namespace sgpt {

// A console view that records what it was asked to do: every paint keeps a
// copy of the screen when it changed since the last paint, so tests can look at
// what the person at the console saw while the program waited.
class FakeView : public ScreenView {
 public:
  void Paint(const TextScreen& screen) override;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }

  // The generation of the screen at the last paint, or 0 before any.
  uint64_t paintedGeneration() const { return paintedGeneration_; }

  int paints = 0;
  int beeps = 0;
  int suspends = 0;
  std::vector<TextScreen> frames;  // distinct screens, in the order painted

 private:
  uint64_t paintedGeneration_ = 0;
};

}  // namespace sgpt
