#pragma once

#include <ostream>

#include "platform/pc/dos_files.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen_view.h"
#include "platform/pc/wait.h"

namespace sgpt {

// What sgptset needs of the machine it runs on, as ListHost says what
// sgptlist needs: abstract so that the whole program runs in tests on fakes.
// The Linux host is platform/linux/programs/setup_host_posix.
class SetupHost {
 public:
  virtual ~SetupHost() = default;
  // The SysOp's console: where the dialogue is shown, and its keys.
  virtual ScreenView& View() = 0;
  virtual Keyboard& Keys() = 0;
  // True when the keys are a script of answers (standard input is no
  // terminal): the "Press any key" pauses take none.
  virtual bool KeysAreScripted() = 0;
  // The wait for the next key.
  virtual InputWait& Wait() = 0;
  // The files of the current directory, where SGPT.CFG and the batch file
  // are written.
  virtual DosFiles& Files() = 0;
};

// Runs sgptset's dialogue on the host's console and files: Setup::Run's
// status, its error line on `errors`.
int RunSetup(SetupHost& host, std::ostream& errors);

}  // namespace sgpt
