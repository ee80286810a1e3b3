// sgptset: the setup program. Asks the SysOp for the host BBS and writes
// SGPT.CFG and the door batch file into the current directory. Takes no
// arguments; with standard input not a terminal, the keys are read from it.
#include <exception>
#include <iostream>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/text_screen.h"
#include "platform/wait.h"
#include "setup/setup.h"

namespace {

int RunSetup() {
  sgpt::Console console = sgpt::OpenSetupConsole();
  sgpt::TextScreen screen;
  sgpt::HostDosFiles files;
  sgpt::PollWait wait;
  sgpt::Setup setup(screen, *console.view, *console.keyboard, wait, files);
  return setup.Run(std::cerr);
}

}  // namespace

int main() {
  // An unexpected failure unwinds through the console, which gives the
  // terminal back before the message goes out.
  try {
    return RunSetup();
  } catch (const std::exception& error) {
    std::cerr << "sgptset: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "sgptset: unexpected failure\n";
  }
  return 1;
}
