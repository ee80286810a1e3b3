// sgptset: the setup program. Asks the SysOp for the host BBS and writes
// SGPT.CFG and the door batch file into the current directory. Takes no
// arguments; with standard input not a terminal, the keys are read from it.
#include <iostream>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/text_screen.h"
#include "platform/wait.h"
#include "setup/setup.h"

int main() {
  sgpt::Console console = sgpt::OpenSetupConsole();
  sgpt::TextScreen screen;
  sgpt::HostDosFiles files;
  sgpt::PollWait wait;
  sgpt::Setup setup(screen, *console.view, *console.keyboard, wait, files);
  return setup.Run(std::cerr);
}
