#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/door_config.h"

namespace sgpt {

// The host BBS as chosen on the setup's first screen. It decides the drop file,
// the example lines and whether the batch file asks for the BBS command.
enum class BbsType { kWildcat1, kWildcat3, kOther };

// Every answer of one setup run, as ReadAnswer returned it (letter case kept);
// upper-casing happens only where a value is composed for a file or a summary.
struct SetupAnswers {
  BbsType bbsType = BbsType::kWildcat1;
  std::string dropFileKind;  // "1" for CALLINFO.BBS, "2" for DOOR.SYS
  std::string bbsName;
  std::string sysopFirstName;
  std::string sysopLastName;
  std::string dropFileDirectory;
  std::string lockedDte;  // the baud-rate answer, or "NO"
  std::string bulletinDirectory;
  std::string bulletinName;

  std::string batchPrefix;  // "DOOR", "LIVE" or another answer as typed
  std::string doorNumber;
  std::string doorDrive;
  std::string doorDirectory;
  std::string bbsDrive;
  std::string bbsDirectory;
  std::string bbsCommand;  // "CAT", empty, or typed for another BBS
};

// The answer to a yes/no question: true for "Y" or "y", false for "N" or "n",
// nothing for any other answer ("yes", "no" and an empty one included).
std::optional<bool> YesNoAnswer(std::string_view answer);

// The drop-file kind the door reads for a BBS type: only Wildcat 1.xx/2.xx
// writes CALLINFO.BBS.
std::string DropFileKindFor(BbsType type);

// The drop-file directory upper-cased, "\" and the drop file's name. Nothing is
// added or removed at the join, so "C:\" gives "C:\\CALLINFO.BBS".
std::string DropFilePath(const SetupAnswers& answers);

// The first six lines of SGPT.CFG and the two bulletin files.
DoorConfig DoorConfigFrom(const SetupAnswers& answers);
BulletinPaths BulletinPathsFrom(const SetupAnswers& answers);

}  // namespace sgpt
