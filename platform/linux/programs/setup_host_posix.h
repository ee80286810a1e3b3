#pragma once

#include "platform/linux/clock_posix.h"
#include "platform/linux/console/console_ncurses.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/wait_posix.h"
#include "setup/setup_host.h"

namespace sgpt {

// sgptset's host: the console of the terminal on standard input and output
// (or, without one, the keys of a script on standard input and no screen),
// poll(2) for the keys, and the files of the current directory.
class HostSetup : public SetupHost {
 public:
  HostSetup();

  ScreenView& View() override { return *console_.view; }
  Keyboard& Keys() override { return *console_.keyboard; }
  bool KeysAreScripted() override { return console_.scriptedKeys; }
  InputWait& Wait() override { return wait_; }
  DosFiles& Files() override { return files_; }

 private:
  SystemClock clock_;
  // Declared after the clock, which it is opened with.
  Console console_;
  HostDosFiles files_;
  PollWait wait_;
};

}  // namespace sgpt
