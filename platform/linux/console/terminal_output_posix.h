#pragma once

#include <chrono>
#include <string_view>

#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/wait_posix.h"
#include "platform/pc/clock.h"
#include "platform/pc/hang_up.h"
#include "platform/pc/wait.h"

namespace sgpt {

// Writes to a terminal that may stop reading (a frozen ssh session, a
// stopped tmux client) without letting it hold the program. The writes go
// through a description of the terminal of its own, opened non-blocking, so
// that the descriptor the program shares with its parent keeps its flags;
// a write that finds no room waits for it together with the host's hang-up.
// A description of the terminal at `descriptor` of the program's own, for
// writing without waiting (its flags are not the shared descriptor's):
// opened again by the terminal's name, and only when the name leads to the
// same device; none (-1) otherwise.
UniqueFd OpenOwnTerminalDescription(int descriptor);

// How output may wait on a terminal that stops reading: with the host's
// hang-up (none when null), and for at most `stallLimit` without the
// terminal taking a byte. The default waits as long as the terminal takes.
struct OutputLimits {
  HangUpSignal* hangUp = nullptr;
  std::chrono::milliseconds stallLimit = std::chrono::milliseconds::max();
  // What waits for room; poll(2) when null.
  InputWait* wait = nullptr;
};

class TerminalOutput {
 public:
  enum class Result {
    kWritten,  // every byte went out
    kGone,     // the terminal has gone (hung up, EIO)
    kStalled,  // it took no byte for the stall limit, or the host hung up
               // while it took none
  };

  // Writes to the terminal at `descriptor`. Without a description of its own
  // (the terminal has no name to open it by) the writes block on
  // `descriptor` itself, as any program's do. The stall limit is counted
  // on `clock`'s monotonic reading.
  TerminalOutput(int descriptor, Clock& clock, OutputLimits limits);

  // Writes all of `bytes`. Waits for room only while the host has not hung
  // up, and no longer than the stall limit since the terminal last took a
  // byte; what is not written when it gives up is dropped.
  Result Write(std::string_view bytes);

  // The descriptor the writes go through.
  int descriptor() const { return own_.get() >= 0 ? own_.get() : shared_; }

 private:
  int shared_;
  UniqueFd own_;
  Clock& clock_;
  OutputLimits limits_;
  PollWait poll_;
};

}  // namespace sgpt
