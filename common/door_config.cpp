/*
 * Turns the configuration file's lines into two structs and back, with a line's position as its
 * only label. The two readers each open the file afresh and share no state, so either can be
 * called alone. Writing builds the whole text first and hands it over in one call.
 */
#include "common/door_config.h"

#include <memory>
#include <string>

namespace sgpt {

DoorConfig ReadDoorConfig(DosFiles& files, std::string_view path) {
  std::unique_ptr<LineReader> reader = files.OpenForReading(path);
  DoorConfig config;
  // The order of this list is the file format: the first ReadLine fills bbsType, the sixth
  // lockedBaud.
  for (std::string* field :
       {&config.bbsType, &config.bbsName, &config.sysopFirstName, &config.sysopLastName,
        &config.dropFilePath, &config.lockedBaud}) {
    *field = reader->ReadLine();
  }
  return config;
}

BulletinPaths ReadBulletinPaths(DosFiles& files) {
  return ReadBulletinPaths(files, kConfigFileName);
}

BulletinPaths ReadBulletinPaths(DosFiles& files, std::string_view path) {
  std::unique_ptr<LineReader> reader = files.OpenForReading(path);
  for (int line = 1; line <= 6; ++line) reader->ReadLine();
  BulletinPaths paths;
  paths.bulletinAnsiPath = reader->ReadLine();
  paths.bulletinAsciiPath = reader->ReadLine();
  return paths;
}

std::string DoorConfigText(const DoorConfig& config, const BulletinPaths& bulletins) {
  std::string text;
  // Must follow the order in which the readers take the lines, or values come back in the wrong
  // fields.
  for (const std::string* value :
       {&config.bbsType, &config.bbsName, &config.sysopFirstName, &config.sysopLastName,
        &config.dropFilePath, &config.lockedBaud, &bulletins.bulletinAnsiPath,
        &bulletins.bulletinAsciiPath}) {
    text += *value;
    text += "\r\n";
  }
  text += "\r\n";
  return text;
}

void WriteDoorConfig(DosFiles& files, const DoorConfig& config,
                     const BulletinPaths& bulletins) {
  files.CreateOrReplace(kConfigFileName, DoorConfigText(config, bulletins));
}

}  // namespace sgpt
