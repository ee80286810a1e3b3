/*
 * Runs the setup dialogue on a fresh text screen, borrowing the host's console, wait and files.
 */
#include "setup/setup_host.h"

#include "platform/pc/text_screen.h"
#include "setup/setup.h"

namespace sgpt {

int RunSetup(SetupHost& host, std::ostream& errors) {
  TextScreen screen;
  Setup setup(screen, host.View(), host.Keys(), host.Wait(), host.Files(),
              host.KeysAreScripted());
  return setup.Run(errors);
}

}  // namespace sgpt
