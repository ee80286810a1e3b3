// SGPT.CFG may be edited by hand: both readers must take any bytes, fail only
// with input past end of file, and read back whatever the writer wrote. The
// drop-file path from it is resolved as a DOS path.
//
// fuzz-sources: common/door_config.cpp common/text_routines.cpp
// fuzz-sources: platform/pc/dos_files.cpp platform/linux/files/dos_files_posix.cpp
// fuzz-sources: platform/linux/files/disk_calls_posix.cpp
// fuzz-sources: platform/pc/dos_error.cpp testing/memory_files.cpp

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/door_config.h"
#include "fuzz/fuzz_support.h"
#include "platform/linux/files/dos_files_posix.h"

using namespace sgpt;

namespace {

std::vector<std::string> Lines(std::string_view bytes) {
  std::vector<std::string> lines;
  LineScanner scanner(bytes);
  while (!scanner.AtEnd()) lines.push_back(scanner.Next());
  return lines;
}

void CheckReaders(std::string_view bytes) {
  std::vector<std::string> lines = Lines(bytes);
  MemoryDosFiles files;
  files.files["SGPT.CFG"] = std::string(bytes);
  try {
    DoorConfig c = ReadDoorConfig(files, "SGPT.CFG");
    Require(lines.size() >= 6, "six lines read");
    Require(std::vector<std::string>{c.bbsType, c.bbsName, c.sysopFirstName,
                                     c.sysopLastName, c.dropFilePath, c.lockedBaud} ==
                std::vector<std::string>(lines.begin(), lines.begin() + 6),
            "config is the first six lines");
  } catch (const DosError& error) {
    Require(error.code() == error_code::kInputPastEnd && lines.size() < 6,
            "short config");
  }
  try {
    BulletinPaths paths = ReadBulletinPaths(files);
    Require(lines.size() >= 8 && paths.bulletinAnsiPath == lines[6] &&
                paths.bulletinAsciiPath == lines[7],
            "bulletin paths are lines 7 and 8");
  } catch (const DosError& error) {
    Require(error.code() == error_code::kInputPastEnd && lines.size() < 8, "short file");
  }
}

// Eight values from the input (cut at NUL), without the bytes a one-line
// value cannot hold, written and read back.
void CheckRoundTrip(std::string_view bytes) {
  std::vector<std::string> values(8);
  size_t field = 0;
  for (char c : bytes) {
    if (c == '\0') {
      if (++field == values.size()) break;
    } else if (c != '\r' && c != '\n' && c != '\x1a') {
      values[field] += c;
    }
  }
  DoorConfig config{values[0], values[1], values[2], values[3], values[4], values[5]};
  BulletinPaths bulletins{values[6], values[7]};
  MemoryDosFiles files;
  WriteDoorConfig(files, config, bulletins);
  Require(files.writes == 1, "one write");
  Require(files.Content("SGPT.CFG") == DoorConfigText(config, bulletins), "written text");
  DoorConfig back = ReadDoorConfig(files, "SGPT.CFG");
  BulletinPaths backPaths = ReadBulletinPaths(files);
  Require(std::vector<std::string>{back.bbsType, back.bbsName, back.sysopFirstName,
                                   back.sysopLastName, back.dropFilePath, back.lockedBaud,
                                   backPaths.bulletinAnsiPath,
                                   backPaths.bulletinAsciiPath} == values,
          "values read back");
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Against a root that does not exist, a usable name can only fail on its
// missing directory.
void CheckResolve(std::string_view path) {
  if (path.size() > 2000) return;  // the host's own length limit would answer
  std::string_view name = path;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
    name.remove_prefix(2);
  }
  bool bad = name.empty() || IsSeparator(name.back());
  for (char c : name) {
    bad = bad || static_cast<unsigned char>(c) < 32 ||
          std::string_view("*?\"<>|:").find(c) != std::string_view::npos;
  }
  HostDosFiles files("/nonexistent-sgpt-fuzz-root", "/nonexistent-sgpt-fuzz-root/door");
  try {
    files.Resolve(path);
    Require(false, "nothing resolves under a missing root");
  } catch (const DosError& error) {
    Require(error.code() == (bad ? error_code::kBadFileName : error_code::kPathNotFound),
            "bad name or missing directory");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckReaders(bytes);
  CheckRoundTrip(bytes);
  std::vector<std::string> lines = Lines(bytes);
  CheckResolve(lines.size() >= 5 ? std::string_view(lines[4]) : bytes);
  return 0;
}
