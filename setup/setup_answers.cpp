/*
 * Composes the values for SGPT.CFG from the stored answers; the summary calls DropFilePath as
 * well, so it shows the path that is written.
 */
#include "setup/setup_answers.h"

#include "common/text_routines.h"

namespace sgpt {

std::optional<bool> YesNoAnswer(std::string_view answer) {
  if (answer == "Y" || answer == "y") return true;
  if (answer == "N" || answer == "n") return false;
  return std::nullopt;
}

std::string DropFileKindFor(BbsType type) {
  return type == BbsType::kWildcat1 ? "1" : "2";
}

std::string DropFilePath(const SetupAnswers& answers) {
  return UpperCase(answers.dropFileDirectory) + "\\" +
         (answers.dropFileKind == "1" ? "CALLINFO.BBS" : "DOOR.SYS");
}

DoorConfig DoorConfigFrom(const SetupAnswers& answers) {
  // The field named `bbsType` receives the drop-file kind, so Wildcat 3 and another BBS both give
  // "2".
  return DoorConfig{.bbsType = answers.dropFileKind,
                    .bbsName = answers.bbsName,
                    .sysopFirstName = answers.sysopFirstName,
                    .sysopLastName = answers.sysopLastName,
                    .dropFilePath = DropFilePath(answers),
                    .lockedBaud = answers.lockedDte};
}

BulletinPaths BulletinPathsFrom(const SetupAnswers& answers) {
  // The backslash is added even after one that was typed: `d:\bull\` and `bull12` give
  // `D:\BULL\\BULL12`.
  std::string stem =
      UpperCase(answers.bulletinDirectory) + "\\" + UpperCase(answers.bulletinName);
  return BulletinPaths{.bulletinAnsiPath = stem + ".SCR",
                       .bulletinAsciiPath = stem + ".BBS"};
}

}  // namespace sgpt
