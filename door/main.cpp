// sgpt: the door. `sgpt LOCAL` runs at the console; `sgpt SGPT.CFG` is how a
// BBS starts it.
#include <string>

#include "door/door.h"
#include "platform/console.h"
#include "platform/host_line.h"

namespace {

int RunDoor(const std::string& arguments) {
  sgpt::Console console = sgpt::OpenDoorConsole();
  sgpt::TextScreen screen;
  sgpt::SystemClock clock;
  sgpt::HostDosFiles files;
  sgpt::HostLine line;
  sgpt::PollWait wait;
  sgpt::Platform platform{screen,         *console.view, *console.keyboard, clock, files,
                          line.channel(), line.ports(),  line.bios(),       wait};
  sgpt::Door door(platform);
  return door.Run(arguments);
}

}  // namespace

int main(int argc, char** argv) {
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
    return static_cast<int>(sgpt::ExitStatus::kRunTimeError);
  }
}
