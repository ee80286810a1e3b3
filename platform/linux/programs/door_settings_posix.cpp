/*
 * Carries command-line settings into the environment and reports values the door does not follow.
 * ApplyCommandLineSettings() has to run first, because UnknownSettingValues() reads the values
 * back with getenv() and uses the command line only to name their origin.
 */
#include "platform/linux/programs/door_settings_posix.h"

#include <cstdlib>
#include <string_view>

#include "platform/term/caller_terminal.h"

namespace sgpt {
namespace {

// A setting as the SysOp gave it: the option when the command line gave the
// value the door runs with, else the variable.
std::string GivenAs(std::string_view variable, std::string_view value,
                    const std::vector<DoorSetting>& commandLine) {
  for (auto it = commandLine.rbegin(); it != commandLine.rend(); ++it) {
    if (it->variable != variable) continue;
    for (const SettingOption& setting : kSettingOptions) {
      if (setting.variable == variable)
        return std::string(setting.option) + " " + std::string(value);
    }
  }
  // Reached when the command line did not give the variable, or no option is listed for it.
  return std::string(variable) + "=" + std::string(value);
}

}  // namespace

void ApplyCommandLineSettings(const std::vector<DoorSetting>& settings) {
  for (const DoorSetting& setting : settings) {
    // The final 1 overwrites an existing value, so of two settings for one variable the later
    // wins.
    setenv(setting.variable.c_str(), setting.value.c_str(), 1);
  }
}

std::vector<std::string> UnknownSettingValues(
    const std::vector<DoorSetting>& commandLine) {
  std::vector<std::string> lines;
  const char* charset = std::getenv("SGPT_CALLER_CHARSET");
  // An unset or empty variable counts as not given and is not reported.
  if (charset != nullptr && *charset != '\0' &&
      !CallerTerminalSettingsOf(nullptr, charset).charset) {
    lines.push_back("sgpt: " + GivenAs("SGPT_CALLER_CHARSET", charset, commandLine) +
                    " is no charset the door knows and was not followed");
  }
  const char* telnet = std::getenv("SGPT_TELNET");
  if (telnet != nullptr && *telnet != '\0' && std::string_view(telnet) != "0" &&
      std::string_view(telnet) != "1") {
    lines.push_back("sgpt: " + GivenAs("SGPT_TELNET", telnet, commandLine) +
                    " is neither 0 nor 1: sockets were taken as telnet");
  }
  return lines;
}

}  // namespace sgpt
