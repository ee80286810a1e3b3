#pragma once

#include <functional>
#include <string>

#include "platform/pc/command_shell.h"

namespace sgpt {

// $SHELL (or /bin/sh when it is unset or empty) run interactively on the
// terminal of the door's standard input and output, which is also the
// shell's standard error whatever the door's own is (a shell whose stderr is
// a log file prompts nowhere and is not interactive). `stepAside` is called
// first, to give the terminal back in its ordinary modes (the console view
// hands it over with its frame still shown); the view takes it back on its
// next paint.
//
// The shell starts with no signal blocked and every signal at its default
// action, whatever the door blocks or ignores for itself; while it runs the
// door ignores the terminal's interrupt and quit keys (as system(3) does), so
// that Ctrl-C in the shell does not end the call.
class PosixCommandShell : public CommandShell {
 public:
  explicit PosixCommandShell(std::function<void()> stepAside);
  bool RunInteractive() override;

  // The program the shell is started from: $SHELL, else /bin/sh.
  static std::string ShellPath();

 private:
  std::function<void()> stepAside_;
};

}  // namespace sgpt
