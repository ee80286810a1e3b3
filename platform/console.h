#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/screen_view.h"

namespace sgpt {

// The local console: what the person at the machine sees and types.
struct Console {
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
};

// The door's console: the terminal on standard input and output when standard
// output is a terminal; otherwise headless, with no keys.
Console OpenDoorConsole();

// The setup program's console: the terminal when standard input and output
// are terminals; when standard input is not a terminal, keys are its bytes
// (Enter as CR or LF) and the screen runs headless, so a setup can be scripted.
Console OpenSetupConsole();

}  // namespace sgpt
