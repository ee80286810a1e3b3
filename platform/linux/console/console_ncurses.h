#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/linux/console/terminal_rescue_posix.h"
#include "platform/pc/clock.h"
#include "platform/pc/command_shell.h"
#include "platform/pc/hang_up.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen_view.h"

namespace sgpt {

// The local console: what the person at the machine sees and types.
struct Console {
  // Restores the terminal when a signal ends the process; declared first so
  // that it goes last, after the view has given the terminal back.
  std::unique_ptr<TerminalRescue> rescue;
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
  // Why the view is headless, in words for the SysOp; empty when it is not.
  std::string headlessReason;
  // The keys come from a script (standard input is not a terminal): no one
  // is there to press a key at a pause.
  bool scriptedKeys = false;
  // The shell the SysOp can drop to on this console; none when headless.
  std::unique_ptr<CommandShell> shell = std::make_unique<NoCommandShell>();
  // True once the terminal stopped taking output and was dropped: the
  // program went on headless.
  std::function<bool()> dropped = [] { return false; };
};

// The door's console: the terminal on standard input and output when both
// are terminals; otherwise headless, with no keys. Headless too when the
// caller is on standard input and output (`standardIoIsCallers`): that
// terminal is the caller's, who must never see the SysOp's screen or reach
// the SysOp's keys. Output to the terminal waits with `hangUp`, and a
// terminal that takes no byte for kDoorConsoleStallLimit is dropped, so that
// the caller never waits on it. Its limits are counted on `clock`.
Console OpenDoorConsole(bool standardIoIsCallers, HangUpSignal& hangUp, Clock& clock);

// The door's console, opened (OpenDoorConsole) when the door first shows,
// asks or hands it anything. By then start-up has opened the caller's line,
// and a drop file can put the caller on standard input and output, where
// not even the curses start-up may reach.
class DoorConsole : public ScreenView, public Keyboard, public CommandShell {
 public:
  // `standardIoIsCallers` tells, at the moment the console opens, whether
  // the caller is on standard input and output.
  DoorConsole(std::function<bool()> standardIoIsCallers, HangUpSignal& hangUp,
              Clock& clock);

  void Paint(const TextScreen& screen) override { Opened().view->Paint(screen); }
  void Beep() override { Opened().view->Beep(); }
  // Gives the terminal back, when the console was ever opened.
  void Suspend() override;
  bool Headless() const override { return Opened().view->Headless(); }

  std::optional<PcKey> Poll() override { return Opened().keyboard->Poll(); }
  int WaitDescriptor() const override { return Opened().keyboard->WaitDescriptor(); }
  bool AtEnd() const override { return Opened().keyboard->AtEnd(); }
  bool HungUp() const override { return Opened().keyboard->HungUp(); }
  void NoteHangUp() override { Opened().keyboard->NoteHangUp(); }
  void NoteInputReady() override { Opened().keyboard->NoteInputReady(); }

  bool RunInteractive() override { return Opened().shell->RunInteractive(); }

  // Why the console is headless, in words for the SysOp; empty when it is
  // not or was never opened.
  std::string headlessReason() const;
  // True once the terminal stopped taking output and was dropped.
  bool dropped() const { return console_ && console_->dropped(); }

 private:
  // The console, opened on first use; a question about it (Headless(), the
  // keyboard's descriptor) opens it too, as its answer depends on it.
  Console& Opened() const { return console_ ? *console_ : Open(); }
  Console& Open() const;

  std::function<bool()> standardIoIsCallers_;
  HangUpSignal& hangUp_;
  Clock& clock_;
  mutable std::optional<Console> console_;
};

// The console of `sgpt --watch`: the terminal on standard input and output,
// as a door's, with `statusLine` shown in reverse below the 25 rows of the
// screen where the terminal has a row to spare. Headless, with no keys,
// when there is no usable terminal (headlessReason says why).
Console OpenWatchConsole(const std::string& statusLine, Clock& clock);

// The setup program's console: the terminal when standard input and output
// are terminals; otherwise keys are the bytes of standard input (Enter as
// CR, LF or CR LF) and the screen runs headless, so a setup can be scripted.
// A terminal that cannot be drawn on is reported on stderr.
Console OpenSetupConsole(Clock& clock);

}  // namespace sgpt
