#pragma once

#include <set>
#include <string>

#include "list/entry_pairing.h"

namespace sgpt {

// A SyncTERM dialing directory (syncterm.lst, an INI file, UTF-8) of the
// listings that give an internet address (AddressOf): a section named for
// the board with its Address, Port and ConnectionType (Telnet or SSH). A
// listing with only telephone numbers, or none, is left out and counted.
class DialingDirectory {
 public:
  // The section of one listing, or nothing when it is left out. Two
  // listings of one name get sections "Name" and "Name (2)", since a
  // second section of a name would be read as the first.
  std::string Section(const ListedEntry& entry);
  // What was left out and why, for the SysOp: empty when nothing was.
  std::string LeftOut() const;
  int exported() const { return exported_; }

 private:
  std::set<std::string> names_;
  int exported_ = 0;
  int phoneOnly_ = 0;
  int noNumber_ = 0;
};

// The listings as CSV (RFC 4180: CR LF line ends, a cell with a comma, a
// quote or a line end quoted, quotes doubled), UTF-8, every field of a
// listing in its own cell. A cell that a spreadsheet would take for a
// formula (beginning with = + - @, a tab or a CR) has a ' put in front.
std::string CsvHeader();
std::string CsvRow(const ListedEntry& entry, bool twoFiles);

}  // namespace sgpt
