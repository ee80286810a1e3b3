#pragma once

namespace sgpt {

// How the door ended; `main` returns it as the process's exit status.
enum class ExitStatus : int {
  kReturnedToBbs = 0,
  kRunTimeError = 1,
  kCarrierLost = 2,
  kTimeLimit = 3,
  kInactivity = 4,
  kSentBackBySysop = 5,
};

// Thrown by every exit once its steps are done; unwinds the door to Run().
struct DoorExit {
  ExitStatus status;
};

}  // namespace sgpt
