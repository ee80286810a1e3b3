#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/door_config.h"
#include "list/bulletin_reader.h"
#include "list/listing_text.h"
#include "services/bulletin_files.h"

namespace sgpt {

// What a command line of sgptlist asks for.
struct ListOptions {
  enum class Mode { kTable, kJson, kCheck, kRemove };
  Mode mode = Mode::kTable;
  std::string configPath = std::string(kConfigFileName);
  // Only the listings that hold this text (UTF-8, as typed).
  std::optional<std::string> search;
  // The listings to remove, by their numbers, and whether to remove them
  // without asking.
  std::vector<int> numbers;
  bool yes = false;
};

// The options of the arguments after the program's name, or why they are
// refused (a text for the usage message).
struct ParsedListArguments {
  std::optional<ListOptions> options;
  std::string error;
};
ParsedListArguments ParseListArguments(const std::vector<std::string_view>& arguments);

// What sgptlist needs of the host. Abstract so that tests run it on scratch
// files as if at a terminal or in a script. Failures are thrown as DosError
// naming the DOS path concerned.
class ListHost {
 public:
  virtual ~ListHost() = default;
  // Lines 7 and 8 of the configuration file at `configPath`.
  virtual BulletinPaths ReadPaths(std::string_view configPath) = 0;
  // The bytes of a bulletin named as SGPT.CFG names it.
  virtual ByteSource OpenBulletin(std::string_view dosPath) = 0;
  // The width of standard output when it is a terminal.
  virtual std::optional<int> OutputWidth() = 0;
  // Takes the lock of the bulletins, the one the doors take to save,
  // waiting for it as long as a door would; nothing when the wait was
  // interrupted.
  virtual std::unique_ptr<LockedBulletins> Lock(const BulletinNames& names) = 0;
  // Asks the SysOp at the terminal; nothing when there is no terminal to
  // ask at.
  virtual std::optional<bool> Confirm(std::string_view question) = 0;
};

// Runs sgptlist: the table, the JSON, the check or the removal on `out`,
// errors on `err` (one line naming the file and the reason). Returns the
// exit status: 0, or 1 after an error, when the check finds anything wrong
// or when nothing was removed.
int RunList(const ListOptions& options, ListHost& host, std::ostream& out,
            std::ostream& err);

}  // namespace sgpt
