// sgpt: the door. `sgpt LOCAL` runs at the console; `sgpt SGPT.CFG` is how
// a BBS starts it.
#include <string>

#include "door/door.h"
#include "platform/console.h"
#include "platform/hang_up_posix.h"
#include "platform/host_line.h"

int main(int argc, char** argv) {
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
  }
  // First, so that a hang-up during start-up is seen, not fatal.
  sgpt::SignalFdHangUp hangUp;
  sgpt::Console console = sgpt::OpenDoorConsole();
  sgpt::TextScreen screen;
  sgpt::SystemClock clock;
  sgpt::HostDosFiles files;
  sgpt::HostLine line(hangUp.WaitDescriptor());
  sgpt::PollWait wait;
  sgpt::Platform platform{screen, *console.view,  *console.keyboard, clock,
                          files,  line.channel(), line.ports(),      line.bios(),
                          wait,   hangUp};
  sgpt::Door door(platform);
  return door.Run(arguments);
}
