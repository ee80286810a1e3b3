#pragma once

// The visit's state: Session, a record of records whose fields the door's
// routines and its screens communicate through, and the listing the caller
// types.

#include <cstdint>
#include <optional>
#include <string>

#include "common/door_config.h"
#include "door/drop_file.h"

namespace sgpt {

// The caller's line: the COM port, its UART registers and the BIOS COM2
// bytes start-up found there.
struct LineState {
  std::string portName;
  // The connect rate as the screens show it ("2400"), empty for a rate the
  // door does not know.
  std::string baudText;
  // Set when the drop file was a DOOR32.SYS: the channel it names, comm
  // type 0 with a connected socket taken as the 2 it stands for.
  std::optional<Door32Channel> door32Channel;
  uint16_t mcrPort = 0;  // 0: no port (a console session, or not yet set up)
  uint16_t msrPort = 0;
  uint8_t savedBiosCom2Low = 0;
  uint8_t savedBiosCom2High = 0;
};

// Output: the text the output routines write next, the line count of the
// page, and the colour routines' sequences.
struct OutputState {
  std::string OutText;
  bool noLineEnd = false;
  int lineCount = 0;
  std::string pendingAnsi;
  bool nonStop = false;
  std::string ansiEsc;
  std::string ansiRed;
  std::string ansiWhite;
  std::string ansiLightBlue;
  std::string ansiLightGreen;
  std::string ansiLightRed;
  std::string ansiYellow;
  std::string ansiBrightWhite;
};

// Line input: the line read, the last key and the keys typed ahead.
struct InputState {
  std::string InputLine;
  std::string lastKey;
  std::string typeAhead;
  std::string inputTimeoutText;
  // On the door's monotonic seconds (ElapsedSeconds), as every limit that is
  // a duration: a change of the time of day neither stretches nor cuts it.
  int64_t inputDeadline = 0;
};

// The caller's time (seconds of the day, see Clock) and the status bar's
// minutes figure.
struct TimeState {
  int64_t startSeconds = 0;
  int64_t endSeconds = 0;
  std::string shownMinutes;
  int warnedMinutes = 0;
};

// The door's whole state for one visit: what start-up read, and one record
// for each concern, so that a routine's share of the state shows in the
// record it uses. The routines communicate through these fields; the few
// that take arguments take only what a caller chooses (a colour, a place).
struct Session {
  // The fixed texts: constants, which the routines read as fields.
  static inline const std::string productName = "Signpost";
  static inline const std::string versionText = "Version 2.0";
  static inline const std::string CR = "\r";
  static inline const std::string LF = "\n";
  static inline const std::string FF = "\f";
  static inline const std::string localBackspace = "\x1D \x1D";
  static inline const std::string remoteBackspace = "\b \b";

  std::string commandLine;
  bool localMode = false;
  // Named like their types on purpose: the door's routines have always
  // called these two records DoorConfig and CallerInfo.
  sgpt::DoorConfig DoorConfig;
  sgpt::CallerInfo CallerInfo;
  std::string callerName;
  bool inErrorHandler = false;
  LineState line;
  OutputState output;
  InputState input;
  TimeState time;
};

// One listing typed by the caller.
struct ListingRecord {
  std::string boardName;
  double nodeCount = 0;
  std::string location;
  std::string hours;
  std::string phoneNode1;
  std::string phoneNode2;
  std::string sysopName;
  std::string comment1;
  std::string comment2;
  std::string software;
  double lowestBaud = 0;
  double highestBaud = 0;
};

}  // namespace sgpt
