/*
 * Opens the console from clock_, which member order constructs first.
 */
#include "platform/linux/programs/setup_host_posix.h"

namespace sgpt {

HostSetup::HostSetup() : console_(OpenSetupConsole(clock_)) {}

}  // namespace sgpt
