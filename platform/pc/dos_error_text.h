#pragma once

#include <string>

namespace sgpt {

// The words for an error code, for messages to the SysOp outside the door's
// own screens (the setup's failures, the line the door leaves on stderr).
// The four codes the door's error handler names read as it shows them.
std::string DosErrorText(int code);

}  // namespace sgpt
