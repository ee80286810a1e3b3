#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"

namespace sgpt {

// The drop file's lines in DOOR.SYS numbering, places 1 to 81.
class CallerInfo {
 public:
  static constexpr int kPlaces = 81;
  std::string& operator[](int line) { return lines_.at(line - 1); }
  const std::string& operator[](int line) const { return lines_.at(line - 1); }

 private:
  std::array<std::string, kPlaces> lines_;
};

// The places of DOOR.SYS numbering that the door reads.
namespace door_sys {
inline constexpr int kComPort = 1;  // "COM1:", "COM2:"; "COM0:" for the console
inline constexpr int kConnectRate = 2;
inline constexpr int kDataBits = 3;
inline constexpr int kNode = 4;
inline constexpr int kCallerName = 10;
inline constexpr int kLocation = 11;
inline constexpr int kHomePhone = 12;
inline constexpr int kPassword = 14;
inline constexpr int kSecurityLevel = 15;
inline constexpr int kTimesOn = 16;
inline constexpr int kLastCallDate = 17;
inline constexpr int kMinutesLeft = 19;
inline constexpr int kGraphics = 20;  // "GR" for ANSI colour, "NG" for plain text
inline constexpr int kScreenLength = 21;
inline constexpr int kUploads = 28;
inline constexpr int kDownloads = 29;
inline constexpr int kBirthDate = 32;
}  // namespace door_sys

// The caller's channel as a DOOR32.SYS names it, both lines as written:
// comm type ("0" local, "1" serial, "2" telnet) and the handle.
struct Door32Channel {
  std::string commType;
  std::string handle;
};

// The format a drop file was read as.
enum class DropFileFormat { kDoorSys, kDoor32Sys, kCallInfo };

// The format's name as the SysOp knows it: "DOOR.SYS".
std::string_view DropFileFormatName(DropFileFormat format);

// A drop file as the door keeps it: the lines in DOOR.SYS numbering, the
// format it was read as and, for a DOOR32.SYS, the channel it hands over.
struct DropFile {
  sgpt::CallerInfo callerInfo;
  DropFileFormat format = DropFileFormat::kDoorSys;
  std::optional<Door32Channel> door32;
};

// Reads the drop file at `path`. A DOOR32.SYS is mapped into DOOR.SYS
// numbering: a file named DOOR32.SYS (in any letter case) whatever `bbsType`
// says, and a file of another name that `bbsType` does not make a
// CALLINFO.BBS whose first two lines are a DOOR32.SYS's (LooksLikeDoor32).
// Otherwise one line a place from place 1 (lines past the 81st are ignored);
// when `bbsType` is "1" the file is a CALLINFO.BBS and is rearranged into
// DOOR.SYS numbering, else a DOOR.SYS whose port line "COM1" without its
// colon is taken as "COM1:".
DropFile ReadDropFileAndChannel(DosFiles& files, std::string_view path,
                                std::string_view bbsType);

// Whether a drop file's first lines (line 1 in place 1) are a DOOR32.SYS's:
// a comm type 0, 1 or 2, then a handle, a whole number that may be negative.
// A DOOR.SYS starts with its port, "COM1:"; a CALLINFO.BBS with a name.
bool LooksLikeDoor32(const CallerInfo& lines);

// ReadDropFileAndChannel without the channel.
CallerInfo ReadDropFile(DosFiles& files, std::string_view path, std::string_view bbsType);

// Whether the last component of a DOS path is DOOR32.SYS, in any letter case.
bool IsDoor32Path(std::string_view path);

// DOOR32.SYS lines (line 1 in place 1) in DOOR.SYS numbering: the real name,
// security level, minutes left, rate, graphics mode, 8 data bits and the port
// its comm type stands for, with the alias, user record and node beside them.
CallerInfo MapDoor32(const CallerInfo& door32);

// The CALLINFO.BBS to DOOR.SYS rearrangement, rate codes included.
void RearrangeCallInfo(CallerInfo& info);

}  // namespace sgpt
