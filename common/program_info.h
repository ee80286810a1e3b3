#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sgpt {

// The version both programs report with --version.
inline constexpr std::string_view kProgramVersion = "2.0";

// What a command line asks for besides a run: its usage or its version.
enum class InfoRequest { kHelp, kVersion };

// The request when the first argument is --help, -h or --version; nothing
// otherwise, so every other command line keeps its meaning.
std::optional<InfoRequest> InfoRequestOf(int argc, const char* const* argv);

// A setting of the host's environment that an option of the door's command
// line gives too: `--caller-term xterm` is SGPT_CALLER_TERM=xterm.
struct SettingOption {
  std::string_view option;
  std::string_view variable;
};
inline constexpr SettingOption kSettingOptions[] = {
    {"--caller-term", "SGPT_CALLER_TERM"},
    {"--caller-charset", "SGPT_CALLER_CHARSET"},
    {"--telnet", "SGPT_TELNET"},
    {"--watch-dir", "SGPT_WATCH_DIR"},
    {"--com0", "SGPT_COM0"},
    {"--com1", "SGPT_COM1"},
    {"--com2", "SGPT_COM2"},
};

// A setting the command line gave: the variable and its value.
struct DoorSetting {
  std::string variable;
  std::string value;
  bool operator==(const DoorSetting&) const = default;
};

// The door's command line: the options a BBS's door entry gives before the
// configuration file's name, and the text from that name on.
struct DoorCommandLine {
  // The arguments after the options, joined by blanks: "SGPT.CFG", "LOCAL".
  std::string arguments;
  // --drop-file PATH: the drop file, in place of line 5 of SGPT.CFG.
  std::string dropFile;
  // --line SPEC: where the caller is, for the port the drop file names.
  std::optional<std::string> line;
  // The settings of kSettingOptions given, in their order; they decide over
  // the environment's.
  std::vector<DoorSetting> settings;
  bool operator==(const DoorCommandLine&) const = default;
};

// Takes --drop-file, --line and the options of kSettingOptions (each as
// "--name VALUE" or "--name=VALUE") from the front of the door's arguments;
// the first other argument starts the rest, which keeps its meaning. An
// empty value counts as not given, as a board's placeholder left empty does;
// an option without its value ends the options and leaves no configuration
// file named.
DoorCommandLine ParseDoorCommandLine(int argc, const char* const* argv);

// The text --help prints for sgpt, sgptset and sgptlist.
std::string DoorUsageText();
std::string SetupUsageText();
std::string ListUsageText();

// The text --version prints: "sgpt (Signpost) 2.0".
std::string VersionText(std::string_view program);

// What `program` prints for the InfoRequest of its command line: the text
// `usage` gives for --help, its VersionText for --version; nothing for any
// other command line.
std::optional<std::string> InfoText(int argc, const char* const* argv,
                                    std::string_view program, std::string (*usage)());

}  // namespace sgpt
