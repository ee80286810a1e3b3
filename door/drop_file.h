#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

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

// Reads the drop file at `path` into CallerInfo: one line a place from place 1
// (lines past the 81st are ignored); when `bbsType` is "1" the file is a
// CALLINFO.BBS and is rearranged into DOOR.SYS numbering.
CallerInfo ReadDropFile(DosFiles& files, std::string_view path, std::string_view bbsType);

// The CALLINFO.BBS to DOOR.SYS rearrangement, rate codes included.
void RearrangeCallInfo(CallerInfo& info);

}  // namespace sgpt
