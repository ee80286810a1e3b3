/*
 * Builds the name and text of a DOS batch file from the setup answers, along with the paths shown
 * for them. Drives, directories and the BBS command are upper-cased on the way out, while the
 * prefix and door number keep their case.
 */
#include "setup/batch_file.h"

#include "common/text_routines.h"

namespace sgpt {

std::string BatchPrefixFor(std::string_view answer) {
  // An empty optional means the answer was neither yes nor no, so the text itself becomes the
  // prefix.
  if (std::optional<bool> yes = YesNoAnswer(answer)) return *yes ? "DOOR" : "LIVE";
  return std::string(answer);
}

std::string BatchFileName(const SetupAnswers& answers) {
  return answers.batchPrefix + answers.doorNumber + ".BAT";
}

std::string DoorPathText(const SetupAnswers& answers) {
  return UpperCase(answers.doorDrive) + ":\\" + UpperCase(answers.doorDirectory);
}

std::string BbsPathText(const SetupAnswers& answers) {
  return UpperCase(answers.bbsDrive) + ":\\" + UpperCase(answers.bbsDirectory);
}

std::string BatchFileText(const SetupAnswers& answers) {
  const std::string lines[] = {
      "ECHO OFF",
      UpperCase(answers.doorDrive) + ":",
      "CD\\" + UpperCase(answers.doorDirectory),
      "SGPT SGPT.CFG",
      UpperCase(answers.bbsDrive) + ":",
      "CD\\" + UpperCase(answers.bbsDirectory),
      UpperCase(answers.bbsCommand),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace sgpt
