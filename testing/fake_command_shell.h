#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/pc/command_shell.h"

namespace sgpt {

// A shell that records each visit. `starts` says whether a shell can be
// started; `whileRunning` lets a test act during the visit (let time pass,
// look at the screen as the SysOp left it).
class FakeCommandShell : public CommandShell {
 public:
  bool RunInteractive(std::string_view notice) override {
    notices.emplace_back(notice);
    if (starts && whileRunning) whileRunning();
    return starts;
  }

  bool starts = true;
  std::vector<std::string> notices;
  std::function<void()> whileRunning;
};

}  // namespace sgpt
