#pragma once

#include "platform/clock.h"
#include "platform/command_shell.h"
#include "platform/dos_files.h"
#include "platform/hang_up.h"
#include "platform/keyboard.h"
#include "platform/screen_view.h"
#include "platform/serial_channel.h"
#include "platform/text_screen.h"
#include "platform/wait.h"

namespace sgpt {

// The platform services one program instance uses. The program owns none of
// them: `main` wires the host's implementations, tests wire fakes.
struct Platform {
  TextScreen& screen;
  ScreenView& view;
  Keyboard& keyboard;
  Clock& clock;
  DosFiles& files;
  SerialChannel& line;
  IoPorts& ports;
  BiosDataArea& bios;
  InputWait& wait;
  CommandShell& shell;
  HangUpSignal& hangUp;
};

}  // namespace sgpt
