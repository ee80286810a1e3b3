// sgptset: the setup program. Asks the SysOp for the host BBS and writes
// SGPT.CFG and the door batch file into the current directory. Takes no
// arguments; with standard input not a terminal, the answers are read from
// it and the pauses take no input.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "common/program_info.h"
#include "platform/linux/programs/setup_host_posix.h"
#include "setup/setup_host.h"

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
    sgpt::HostSetup host;
    return sgpt::RunSetup(host, std::cerr);
  } catch (const std::exception& error) {
    std::cerr << "sgptset: " << error.what() << "\n";
  } catch (...) {
    std::cerr << "sgptset: unexpected failure\n";
  }
  return 1;
}
