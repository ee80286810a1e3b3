#pragma once

#include "platform/pc/text_screen.h"

namespace sgpt {

// Shows a TextScreen to the person at the console. Abstract so that programs
// can run headless and tests can record what was asked of the console.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Brings the console up to date with the model. Cheap when nothing changed
  // since the last call; programs call it before they wait.
  virtual void Paint(const TextScreen& screen) = 0;
  // The console's own bell (used by the setup program only).
  virtual void Beep() = 0;
  // Leaves the console as it was found (the program is ending or handing the
  // terminal to another program); the next Paint takes it back.
  virtual void Suspend() = 0;
  // True when nothing is shown to anybody: there is no console.
  virtual bool Headless() const { return false; }
};

// A view with no console: the model runs, nothing is shown.
class HeadlessView : public ScreenView {
 public:
  void Paint(const TextScreen&) override {}
  void Beep() override {}
  void Suspend() override {}
  bool Headless() const override { return true; }
};

}  // namespace sgpt
