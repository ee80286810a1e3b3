// sgpt: the door. `sgpt LOCAL` runs at the console; `sgpt SGPT.CFG` is how a
// BBS starts it.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/program_info.h"
#include "door/door.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/console/console_ncurses.h"
#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/linux/line/host_line_posix.h"
#include "platform/linux/programs/door_settings_posix.h"
#include "platform/linux/standard_error_posix.h"
#include "platform/linux/wait_posix.h"
#include "platform/linux/watch/console_server_posix.h"
#include "platform/linux/watch/watch_client_posix.h"
#include "platform/linux/watch/watch_directory_posix.h"

namespace {

int RunDoor(const sgpt::DoorCommandLine& commandLine, sgpt::Clock& clock,
            sgpt::InputWait& wait, sgpt::SignalFdHangUp& hangUp, sgpt::HostLine& line) {
  // Opened when first used: by then the line knows whether standard input
  // and output are the caller's.
  sgpt::DoorConsole console([&line] { return line.StandardIoIsCallers(); }, hangUp,
                            clock);
  sgpt::TextScreen screen;
  sgpt::HostDosFiles files;
  sgpt::HostBulletinFiles bulletins(files);
  sgpt::ConsoleServer server(console, console, console, hangUp.WaitDescriptor(), clock,
                             sgpt::WatchDirectoryPath());
  // A door with no screen of its own (a board's service) says at once that
  // it cannot be watched, where the board logs it; one with a screen waits
  // for the screen to close.
  bool problemTold = false;
  server.TellProblemWith([&](const std::string& problem) {
    if (!console.Headless()) return;
    sgpt::TellSysopOnStandardError("sgpt: " + problem, line.StandardIoIsCallers(), clock,
                                   &hangUp);
    problemTold = true;
  });
  sgpt::Platform platform{screen,         server.view(), server.keyboard(),
                          clock,          files,         line.channel(),
                          line.ports(),   line.bios(),   wait,
                          server.shell(), hangUp,        bulletins,
                          &server};
  sgpt::Door door(platform);
  const int status = door.Run(commandLine.arguments, commandLine.dropFile);
  // The watchers are told in the words of the stderr line, as things stand
  // before the screen closes.
  server.End(sgpt::ExitReportLine("sgpt", door.exitReport(), console.headlessReason(),
                                  console.dropped()));
  // The screen closes first: the line must stay on the terminal after it.
  console.Suspend();
  const bool standardIoIsCallers = line.StandardIoIsCallers();
  sgpt::TellSysopOnStandardError(
      sgpt::ExitReportLine("sgpt", door.exitReport(), console.headlessReason(),
                           console.dropped()),
      standardIoIsCallers, clock, &hangUp);
  // What the door made of the caller's terminal, for a SysOp whose caller
  // saw a garbled screen.
  if (!door.exitReport().callerTerminal.empty()) {
    sgpt::TellSysopOnStandardError(
        "sgpt: the caller's terminal: " + door.exitReport().callerTerminal,
        standardIoIsCallers, clock, &hangUp);
  }
  for (const std::string& notice : door.exitReport().notices) {
    sgpt::TellSysopOnStandardError("sgpt: " + notice, standardIoIsCallers, clock,
                                   &hangUp);
  }
  if (!server.problem().empty() && !problemTold)
    sgpt::TellSysopOnStandardError("sgpt: " + server.problem(), standardIoIsCallers,
                                   clock, &hangUp);
  for (const std::string& unknown : sgpt::UnknownSettingValues(commandLine.settings))
    sgpt::TellSysopOnStandardError(unknown, standardIoIsCallers, clock, &hangUp);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (const std::optional<std::string> info =
          sgpt::InfoText(argc, argv, "sgpt", sgpt::DoorUsageText)) {
    std::fputs(info->c_str(), stdout);
    return 0;
  }
  const sgpt::DoorCommandLine commandLine = sgpt::ParseDoorCommandLine(argc, argv);
  sgpt::ApplyCommandLineSettings(commandLine.settings);
  // The arguments after the options, joined by blanks: "--watch 1".
  const std::string_view rest = commandLine.arguments;
  constexpr std::string_view kWatch = "--watch";
  if (rest == kWatch || rest.starts_with("--watch ")) {
    const std::string target(rest.substr(std::min(rest.size(), kWatch.size() + 1)));
    if (target.empty() != (rest == kWatch) || target.find(' ') != std::string::npos) {
      std::fputs("Usage: sgpt [--watch-dir DIR] --watch [NODE | PID]\n", stderr);
      return 1;
    }
    sgpt::SystemClock clock;
    return target.empty() ? sgpt::ListWatchedDoors(stdout)
                          : sgpt::WatchDoor(target, clock);
  }
  sgpt::SystemClock clock;
  sgpt::PollWait wait;
  // First, so that a hang-up during start-up is seen, not fatal.
  sgpt::SignalFdHangUp hangUp(clock);
  hangUp.KeepBlockedToTheEnd();
  sgpt::HostLine line(commandLine.line, clock);
  try {
    return RunDoor(commandLine, clock, wait, hangUp, line);
  } catch (...) {
    // The door's own handler failed too; the unwinding has given the
    // terminal back.
    sgpt::TellSysopOnStandardError(
        "sgpt: unexpected failure; the error handler could not run",
        line.StandardIoIsCallers(), clock);
    return static_cast<int>(sgpt::ExitStatus::kRunTimeError);
  }
}
