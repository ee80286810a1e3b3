#pragma once

#include <functional>

#include "platform/pc/command_shell.h"

namespace sgpt {

// A shell that records each visit. `starts` says whether a shell can be
// started; `whileRunning` lets a test act during the visit (let time pass,
// look at the screen as the SysOp left it).
class FakeCommandShell : public CommandShell {
 public:
  bool RunInteractive() override {
    ++runs;
    if (starts && whileRunning) whileRunning();
    return starts;
  }

  bool starts = true;
  int runs = 0;
  std::function<void()> whileRunning;
};

}  // namespace sgpt
