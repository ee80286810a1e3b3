#pragma once

#include <cstdint>

#include "platform/pc/screen_view.h"
#include "platform/pc/text_screen.h"

namespace sgpt {

// A console view that records what it was asked to do. Tests read the screen
// model itself for what was shown; the view tells whether it was painted
// before the program waited, how often the bell rang and whether the console
// was handed back.
class FakeView : public ScreenView {
 public:
  void Paint(const TextScreen& screen) override;
  void Beep() override { ++beeps; }
  void Suspend() override { ++suspends; }
  bool Headless() const override { return headless; }

  // The generation of the screen at the last paint, or 0 before any.
  uint64_t paintedGeneration() const { return paintedGeneration_; }

  int paints = 0;
  int beeps = 0;
  int suspends = 0;
  // Stands for a console with no terminal to draw on.
  bool headless = false;

 private:
  uint64_t paintedGeneration_ = 0;
};

}  // namespace sgpt
