#pragma once

#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"

namespace sgpt {

// The values of SGPT.CFG, one per line, all texts as written.
struct DoorConfig {
  std::string bbsType;         // line 1: "1" CALLINFO.BBS, anything else DOOR.SYS
  std::string bbsName;         // line 2
  std::string sysopFirstName;  // line 3
  std::string sysopLastName;   // line 4
  std::string dropFilePath;    // line 5
  std::string lockedBaud;      // line 6: a speed, "NO", or empty
};

struct BulletinPaths {
  std::string bulletinAnsiPath;   // line 7
  std::string bulletinAsciiPath;  // line 8
};

// The configuration file's fixed name in the door's directory.
inline constexpr std::string_view kConfigFileName = "SGPT.CFG";

// Reads the first six lines of the configuration file at `path`. Throws
// DosError 53 when it is missing and 62 when it has fewer than six lines.
DoorConfig ReadDoorConfig(DosFiles& files, std::string_view path);

// Reads lines 7 and 8 of SGPT.CFG in the current directory (always that name).
// Throws DosError 53 when it is missing and 62 when it has fewer than eight
// lines.
BulletinPaths ReadBulletinPaths(DosFiles& files);

// Reads lines 7 and 8 of the configuration file at `path`, by the same rule.
BulletinPaths ReadBulletinPaths(DosFiles& files, std::string_view path);

// The file's bytes for the eight values: each line ended by CR LF, then one
// more CR LF.
std::string DoorConfigText(const DoorConfig& config, const BulletinPaths& bulletins);

// Creates or replaces SGPT.CFG in the current directory with DoorConfigText,
// in one write.
void WriteDoorConfig(DosFiles& files, const DoorConfig& config,
                     const BulletinPaths& bulletins);

}  // namespace sgpt
