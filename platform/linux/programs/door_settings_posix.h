#pragma once

#include <string>
#include <vector>

#include "common/program_info.h"

namespace sgpt {

// Puts the settings the door's command line gave into its environment, in
// their order, before anything reads them: every part of the door then sees
// one value (the command line's over the environment's), and so do the
// programs it starts, the SysOp's shell and an `sgpt --watch` run there.
void ApplyCommandLineSettings(const std::vector<DoorSetting>& settings);

// The lines for stderr of settings whose value the door does not know and so
// does not follow, named as they were given (the option when the command
// line gave it): "sgpt: SGPT_CALLER_CHARSET=latin1 is no charset the door
// knows and was not followed".
std::vector<std::string> UnknownSettingValues(
    const std::vector<DoorSetting>& commandLine);

}  // namespace sgpt
