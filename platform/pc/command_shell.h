#pragma once

namespace sgpt {

// The command interpreter the SysOp drops to from the door. Abstract so that
// tests can record the visit instead of starting a shell, and so that a
// session without a console has none.
class CommandShell {
 public:
  virtual ~CommandShell() = default;
  // Hands the console to an interactive shell, with what the console shows
  // left above its prompt, and returns once the SysOp has left it; the
  // console view is painted whole again on its next paint. False when no
  // shell could be started (nothing ran).
  virtual bool RunInteractive() = 0;
};

// No console to hand over: a shell never starts.
class NoCommandShell : public CommandShell {
 public:
  bool RunInteractive() override { return false; }
};

}  // namespace sgpt
