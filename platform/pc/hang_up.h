#pragma once

namespace sgpt {

// The host telling the door that the call is over. BBS software on Linux
// sends SIGHUP when the caller hangs up and SIGTERM (then SIGKILL) when it
// wants the node back. Abstract so tests can raise it at a chosen moment.
class HangUpSignal {
 public:
  virtual ~HangUpSignal() = default;
  // True once the host has hung up; stays true.
  virtual bool Raised() = 0;
  // A descriptor that becomes readable when the host hangs up, for the
  // door's waits; -1 when there is none.
  virtual int WaitDescriptor() const = 0;
  // A wait found the descriptor readable: the next Raised() looks at once.
  virtual void NoteInputReady() {}
  // A wait watching the descriptor ended with it quiet: that was a look.
  virtual void NoteQuiet() {}
};

// A host that never hangs up (the setup program, tools).
class NoHangUp : public HangUpSignal {
 public:
  bool Raised() override { return false; }
  int WaitDescriptor() const override { return -1; }
};

}  // namespace sgpt
