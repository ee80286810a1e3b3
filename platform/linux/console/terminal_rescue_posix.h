#pragma once

#include <string_view>

#include "platform/linux/unique_fd_posix.h"

namespace sgpt {

// Puts the SysOp's terminal back as it was found when a signal ends the
// process (an abort, a fault, a kill other than SIGKILL) or something calls
// exit() while the terminal is still the program's: the modes noted at
// the start and the bytes that take the terminal out of the screen modes the
// program set. Orderly ends restore the terminal through the console's own
// destructors; this covers the ends that run no destructor. A handler is
// installed only for a signal whose action is the default one, so that
// signals the host ignores stay ignored and a sanitizer's handlers stay its
// own. One rescue at a time per process.
class TerminalRescue {
 public:
  // Notes the modes of the terminal at `fd`; nothing is done for a
  // descriptor that is not a terminal.
  explicit TerminalRescue(int fd);
  // Removes the handlers, giving the signals their earlier actions.
  ~TerminalRescue();
  TerminalRescue(const TerminalRescue&) = delete;
  TerminalRescue& operator=(const TerminalRescue&) = delete;

  // The bytes written to the terminal before its modes are restored (at
  // most 1 KB; more is not kept).
  void SetLeaveSequence(std::string_view bytes);
  bool armed() const { return armed_; }

 private:
  bool armed_ = false;
  // Where the handler writes: the terminal without waiting, so that one that
  // stopped reading cannot hold a process a signal is ending.
  UniqueFd own_;
};

}  // namespace sgpt
