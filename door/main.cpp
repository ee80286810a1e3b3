// sgpt: the door. `sgpt LOCAL` runs at the console; `sgpt SGPT.CFG` is how a
// BBS starts it.
#include <cstdio>
#include <string>

#include "common/program_info.h"
#include "door/door.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/console_ncurses.h"
#include "platform/linux/dos_files_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/linux/host_line_posix.h"
#include "platform/linux/standard_error_posix.h"
#include "platform/linux/wait_posix.h"

namespace {

int RunDoor(const std::string& arguments) {
  // First, so that a hang-up during start-up is seen, not fatal.
  sgpt::SignalFdHangUp hangUp;
  sgpt::Console console = sgpt::OpenDoorConsole();
  sgpt::TextScreen screen;
  sgpt::SystemClock clock;
  sgpt::HostDosFiles files;
  sgpt::HostLine line(hangUp.WaitDescriptor());
  sgpt::PollWait wait;
  sgpt::Platform platform{screen,         *console.view, *console.keyboard,
                          clock,          files,         line.channel(),
                          line.ports(),   line.bios(),   wait,
                          *console.shell, hangUp};
  sgpt::Door door(platform);
  const int status = door.Run(arguments);
  // The screen closes first: the line must stay on the terminal after it.
  console.view->Suspend();
  sgpt::TellSysopOnStandardError(
      sgpt::EndingLine("sgpt", door.ending(), console.headlessReason));
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::optional<sgpt::InfoRequest> request = sgpt::InfoRequestOf(argc, argv)) {
    std::fputs((*request == sgpt::InfoRequest::kHelp ? sgpt::DoorUsageText()
                                                     : sgpt::VersionText("sgpt"))
                   .c_str(),
               stdout);
    return 0;
  }
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
  }
  try {
    return RunDoor(arguments);
  } catch (...) {
    // The door's own handler failed too; the unwinding has given the
    // terminal back.
    sgpt::TellSysopOnStandardError(
        "sgpt: unexpected failure; the error handler could not run");
    return static_cast<int>(sgpt::ExitStatus::kRunTimeError);
  }
}
