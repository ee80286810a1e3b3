#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/door_config.h"
#include "list/listing_text.h"
#include "platform/pc/clock.h"
#include "services/board_probe.h"
#include "services/bulletin_files.h"

namespace sgpt {

// What a command line of sgptlist asks for.
struct ListOptions {
  enum class Mode { kTable, kJson, kHtml, kExport, kImport, kCheck, kRemove };
  // The other board's list --import reads, and whether only to say what it
  // would add.
  std::string importPath;
  bool dryRun = false;
  // What --export writes.
  enum class Export { kSyncterm, kCsv };
  Export exportFormat = Export::kSyncterm;
  Mode mode = Mode::kTable;
  // Where --html writes its page: a file replaced whole, or standard output.
  std::optional<std::string> pagePath;
  std::string configPath = std::string(kConfigFileName);
  // Only the listings that hold this text (UTF-8, as typed).
  std::optional<std::string> search;
  // The listings to remove, by their numbers, and whether to remove them
  // without asking.
  std::vector<int> numbers;
  bool yes = false;
  // The board name (UTF-8) a listing to remove must have, by its number
  // (given as N=NAME): checked under the lock before anything is removed.
  std::map<int, std::string> boardNames;
  // Whether to try the boards that give an internet address, and how long
  // one board may take (the prober's default when not given).
  bool probe = false;
  std::optional<std::chrono::milliseconds> probeTimeout;
};

// The options of the arguments after the program's name, or why they are
// refused (a text for the usage message).
struct ParsedListArguments {
  std::optional<ListOptions> options;
  std::string error;
};
ParsedListArguments ParseListArguments(const std::vector<std::string_view>& arguments);

// A file that sgptlist makes (a page): written whole beside its old version
// and put in its place by Commit, so a reader such as a web server never
// sees half of it; dropped when Commit is never reached.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  virtual void Write(std::string_view bytes) = 0;
  virtual void Commit() = 0;
};

// What sgptlist needs of the host. Abstract so that tests run it on scratch
// files as if at a terminal or in a script. Failures are thrown as DosError
// naming the DOS path concerned.
class ListHost {
 public:
  virtual ~ListHost() = default;
  // Lines 7 and 8 of the configuration file at `configPath`.
  virtual BulletinPaths ReadPaths(std::string_view configPath) = 0;
  // The first six lines of the configuration file at `configPath`.
  virtual DoorConfig ReadBoard(std::string_view configPath) = 0;
  // The local date and time, for the note of when a page was made.
  virtual LocalDateTime Now() = 0;
  // A new file at `path` (a host path as the SysOp typed it). Failures are
  // thrown as std::runtime_error naming the path and the reason.
  virtual std::unique_ptr<OutputFile> CreateOutput(std::string_view path) = 0;
  // The bytes of a file named on the command line (a list to import), by
  // its path from the current directory.
  virtual ByteSource OpenImport(std::string_view path) = 0;
  // The bytes of a bulletin named as SGPT.CFG names it: for one of the pair
  // ReadPaths named, as they will be once a change in progress, or one a
  // kill or a crash cut short, is finished, so that a listing's number means
  // the listing a removal under the lock will find there.
  virtual ByteSource OpenBulletin(std::string_view dosPath) = 0;
  // The width of standard output when it is a terminal.
  virtual std::optional<int> OutputWidth() = 0;
  // Takes the lock of the bulletins, the one the doors take to save,
  // waiting for it as long as a door would; nothing when the wait was
  // interrupted.
  virtual std::unique_ptr<LockedBulletins> Lock(const BulletinNames& names) = 0;
  // Tries boards over the network.
  virtual BoardProber& Prober() = 0;
  // Asks the SysOp at the terminal; nothing when there is no terminal to
  // ask at.
  virtual std::optional<bool> Confirm(std::string_view question) = 0;
};

// Runs sgptlist: the table, the JSON, the page, the check or the removal on
// `out` (the page to its file when one is named),
// errors on `err` (one line naming the file and the reason). Returns the
// exit status: 0, or 1 after an error, when the check finds anything wrong
// or when nothing was removed.
int RunList(const ListOptions& options, ListHost& host, std::ostream& out,
            std::ostream& err);

}  // namespace sgpt
