// sgptset: the setup program. Asks the SysOp for the host BBS and writes
// SGPT.CFG and the door batch file into the current directory. Takes no
// arguments; with standard input not a terminal, the answers are read from
// it and the pauses take no input.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "common/program_info.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/console/console_ncurses.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/wait_posix.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/text_screen.h"
#include "platform/pc/wait.h"
#include "setup/setup.h"

namespace {

int RunSetup() {
  sgpt::SystemClock clock;
  sgpt::Console console = sgpt::OpenSetupConsole(clock);
  sgpt::TextScreen screen;
  sgpt::HostDosFiles files;
  sgpt::PollWait wait;
  sgpt::Setup setup(screen, *console.view, *console.keyboard, wait, files,
                    console.scriptedKeys);
  return setup.Run(std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> info =
          sgpt::InfoText(argc, argv, "sgptset", sgpt::SetupUsageText)) {
    std::fputs(info->c_str(), stdout);
    return 0;
  }
  if (argc > 1) {
    std::fprintf(stderr, "sgptset: takes no arguments, not \"%s\"; see sgptset --help\n",
                 argv[1]);
    return 2;
  }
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
