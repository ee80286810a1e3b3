#include "door/drop_file.h"

#include <memory>
#include <string>

#include "common/text_routines.h"

namespace sgpt {
namespace {

// Lines of a CALLINFO.BBS the rearrangement converts.
constexpr int kCallInfoRateCode = 2;
constexpr int kCallInfoScreenMode = 6;  // "COLOR" or "MONO"
constexpr int kCallInfoPort = 29;       // "COM1", "COM2", "COM0"

// Lines of a DOOR32.SYS the mapping converts.
constexpr int kDoor32CommType = 1;
constexpr int kDoor32Handle = 2;
constexpr int kDoor32Emulation = 10;  // 0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 Max Graphics

// Lines of a CALLINFO.BBS that move unchanged: {from, to}.
constexpr struct {
  int from;
  int to;
} kMovedLines[] = {
    {1, 10},  {3, 11},  {4, 15},  {5, 19},  {7, 14}, {17, 12},
    {18, 17}, {22, 16}, {25, 28}, {26, 29}, {27, 3}, {30, 32},
};

// DOOR.SYS places that a CALLINFO.BBS has no value for.
constexpr int kEmptiedLines[] = {4,  5,  7,  8,  9,  13, 18, 21,
                                 22, 23, 24, 25, 26, 27, 30, 31};

// DOOR32.SYS lines that move unchanged into DOOR.SYS places: {from, to}.
constexpr struct {
  int from;
  int to;
} kDoor32Moves[] = {
    {3, 2}, {5, 26}, {6, 10}, {7, 36}, {8, 15}, {9, 19}, {11, 4},
};

// The port a comm type stands for; an unknown type names no port, so the
// port open fails as it does for an unknown DOOR.SYS port.
std::string PortOfCommType(const std::string& commType) {
  if (commType == "0") return "COM0:";
  if (commType == "1" || commType == "2") return "COM1:";
  return "";
}

std::string RateText(const std::string& rateCode) {
  double code = ParseNumber(rateCode);
  if (code == 0) return "2400";
  if (code == 1) return "300";
  if (code == 2) return "1200";
  if (code == 3) return "9600";
  if (code == 4) return "19200";
  return rateCode;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Boards on Linux (WWIV among them) write the DOOR.SYS port as "COM1",
// without the colon that every DOS board wrote: it is the same port.
void MendPortWithoutColon(CallerInfo& lines) {
  std::string& port = lines[door_sys::kComPort];
  if (port.starts_with("COM") && AllDigits(std::string_view(port).substr(3))) port += ':';
}

}  // namespace

std::string_view DropFileFormatName(DropFileFormat format) {
  switch (format) {
    case DropFileFormat::kDoor32Sys:
      return "DOOR32.SYS";
    case DropFileFormat::kCallInfo:
      return "CALLINFO.BBS";
    case DropFileFormat::kDoorSys:
      break;
  }
  return "DOOR.SYS";
}

bool LooksLikeDoor32(const CallerInfo& lines) {
  const std::string& commType = lines[kDoor32CommType];
  std::string_view handle = lines[kDoor32Handle];
  if (handle.starts_with('-')) handle.remove_prefix(1);
  return (commType == "0" || commType == "1" || commType == "2") && AllDigits(handle);
}

DropFile ReadDropFileAndChannel(DosFiles& files, std::string_view path,
                                std::string_view bbsType) {
  std::unique_ptr<LineReader> reader = files.OpenForReading(path);
  CallerInfo lines;
  for (int place = 1; place <= CallerInfo::kPlaces && !reader->AtEnd(); ++place) {
    lines[place] = reader->ReadLine();
  }
  if (IsDoor32Path(path) || (bbsType != "1" && LooksLikeDoor32(lines))) {
    return {MapDoor32(lines), DropFileFormat::kDoor32Sys,
            Door32Channel{lines[kDoor32CommType], lines[kDoor32Handle]}};
  }
  if (bbsType == "1") {
    RearrangeCallInfo(lines);
    return {lines, DropFileFormat::kCallInfo, std::nullopt};
  }
  MendPortWithoutColon(lines);
  return {lines, DropFileFormat::kDoorSys, std::nullopt};
}

CallerInfo ReadDropFile(DosFiles& files, std::string_view path,
                        std::string_view bbsType) {
  return ReadDropFileAndChannel(files, path, bbsType).callerInfo;
}

bool IsDoor32Path(std::string_view path) {
  const size_t slash = path.find_last_of("\\/:");
  const std::string_view name =
      slash == std::string_view::npos ? path : path.substr(slash + 1);
  return UpperCase(name) == "DOOR32.SYS";
}

CallerInfo MapDoor32(const CallerInfo& door32) {
  CallerInfo info;
  for (const auto& move : kDoor32Moves) info[move.to] = door32[move.from];
  info[door_sys::kComPort] = PortOfCommType(door32[kDoor32CommType]);
  info[door_sys::kDataBits] = "8";
  // Every emulation but plain ASCII draws ANSI colour; an empty or unreadable
  // value counts as 0, so such a caller gets plain text.
  info[door_sys::kGraphics] = ParseNumber(door32[kDoor32Emulation]) == 0 ? "NG" : "GR";
  return info;
}

void RearrangeCallInfo(CallerInfo& info) {
  // Line 6 is converted where it stands (and stays there, unused); the
  // graphics line gets the conversion only, so a value that was already "GR"
  // or "NG" is no more a known one than any other.
  std::string graphics;
  if (info[kCallInfoScreenMode] == "MONO") graphics = "NG";
  if (info[kCallInfoScreenMode] == "COLOR") graphics = "GR";
  if (!graphics.empty()) info[kCallInfoScreenMode] = graphics;

  // Old and new numbers overlap: every value is taken before any is written.
  const CallerInfo old = info;
  for (const auto& move : kMovedLines) info[move.to] = old[move.from];
  info[door_sys::kComPort] = old[kCallInfoPort] + ":";
  info[door_sys::kConnectRate] = RateText(old[kCallInfoRateCode]);
  info[door_sys::kGraphics] = graphics;
  for (int line : kEmptiedLines) info[line].clear();
}

}  // namespace sgpt
