// sgpt: the door. `sgpt LOCAL` runs at the console; `sgpt SGPT.CFG` is how a
// BBS starts it.
#include <cstdio>
#include <string>
#include <string_view>

#include "common/program_info.h"
#include "door/door.h"
#include "platform/linux/bulletin_files_posix.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/console_ncurses.h"
#include "platform/linux/console_server_posix.h"
#include "platform/linux/dos_files_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/linux/host_line_posix.h"
#include "platform/linux/standard_error_posix.h"
#include "platform/linux/wait_posix.h"
#include "platform/linux/watch_posix.h"

namespace {

int RunDoor(const std::string& arguments) {
  // First, so that a hang-up during start-up is seen, not fatal.
  sgpt::SignalFdHangUp hangUp;
  sgpt::Console console = sgpt::OpenDoorConsole(hangUp);
  sgpt::TextScreen screen;
  sgpt::SystemClock clock;
  sgpt::HostDosFiles files;
  sgpt::HostBulletinFiles bulletins(files);
  sgpt::HostLine line;
  sgpt::PollWait wait;
  sgpt::ConsoleServer server(*console.view, *console.keyboard, *console.shell,
                             hangUp.WaitDescriptor());
  sgpt::Platform platform{screen,         server.view(), server.keyboard(),
                          clock,          files,         line.channel(),
                          line.ports(),   line.bios(),   wait,
                          server.shell(), hangUp,        bulletins,
                          &server};
  sgpt::Door door(platform);
  const int status = door.Run(arguments);
  const std::string ending =
      sgpt::EndingLine("sgpt", door.ending(), console.headlessReason);
  server.End(ending);
  // The screen closes first: the line must stay on the terminal after it.
  console.view->Suspend();
  sgpt::TellSysopOnStandardError(
      sgpt::EndingLine("sgpt", door.ending(), console.headlessReason, console.dropped()),
      &hangUp);
  if (!server.problem().empty())
    sgpt::TellSysopOnStandardError("sgpt: " + server.problem(), &hangUp);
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
  if (argc >= 2 && std::string_view(argv[1]) == "--watch") {
    if (argc > 3) {
      std::fputs("Usage: sgpt --watch [NODE | PID]\n", stderr);
      return 1;
    }
    return argc == 2 ? sgpt::ListWatchedDoors(stdout) : sgpt::WatchDoor(argv[2]);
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
