#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sgpt {

// The version both programs report with --version.
inline constexpr std::string_view kProgramVersion = "2.0";

// What a command line asks for besides a run: its usage or its version.
enum class InfoRequest { kHelp, kVersion };

// The request when the first argument is --help, -h or --version; nothing
// otherwise, so every other command line keeps its meaning.
std::optional<InfoRequest> InfoRequestOf(int argc, const char* const* argv);

// The text --help prints for sgpt, sgptset and sgptlist.
std::string DoorUsageText();
std::string SetupUsageText();
std::string ListUsageText();

// The text --version prints: "sgpt (Signpost) 2.0".
std::string VersionText(std::string_view program);

}  // namespace sgpt
