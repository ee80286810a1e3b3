#pragma once

#include "platform/pc/clock.h"
#include "platform/pc/command_shell.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/hang_up.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen_view.h"
#include "platform/pc/serial_channel.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/wait.h"

namespace sgpt {

// The programs' own services (services/), which the door is handed with
// the platform but which are no part of the PC model.
class BulletinFiles;
class ConsoleService;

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
  BulletinFiles& bulletins;
  // Where the door offers its console to the SysOp's other terminals; none
  // when nothing serves it.
  ConsoleService* consoleService = nullptr;
};

}  // namespace sgpt
