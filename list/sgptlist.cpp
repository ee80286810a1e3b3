#include "list/sgptlist.h"

#include <memory>
#include <utility>

#include "list/entry_pairing.h"
#include "list/listing_text.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_error_text.h"

namespace sgpt {
namespace {

std::string ErrorLine(const DosError& error, std::string_view fallbackPath) {
  const std::string path =
      error.path().empty() ? std::string(fallbackPath) : error.path();
  return "sgptlist: " + Utf8FromCp437(path) + ": " + DosErrorText(error.code());
}

// The bulletins the door saves to: none when line 7 is empty (the door then
// saves nothing, the plain file included), the ANSI one alone when line 8 is.
BulletinNames NamesInUse(const BulletinPaths& paths) {
  if (paths.bulletinAnsiPath.empty()) return {};
  return {paths.bulletinAnsiPath, paths.bulletinAsciiPath};
}

EntrySource SourceOf(ListHost& host, const std::string& name) {
  if (name.empty()) return {};
  auto reader = std::make_shared<BulletinReader>(host.OpenBulletin(name));
  return [reader] { return reader->Next(); };
}

// Reads SGPT.CFG for the bulletins in use; reports on `err` and gives
// nothing when it cannot.
std::optional<BulletinNames> ReadNames(const ListOptions& options, ListHost& host,
                                       std::ostream& err) {
  BulletinPaths paths;
  try {
    paths = host.ReadPaths(options.configPath);
  } catch (const DosError& error) {
    if (error.code() == error_code::kInputPastEnd) {
      err << "sgptlist: " << options.configPath << ": has fewer than eight lines\n";
    } else {
      err << ErrorLine(error, options.configPath) << "\n";
    }
    return std::nullopt;
  }
  BulletinNames names = NamesInUse(paths);
  if (names.ansi.empty()) {
    err << "sgptlist: " << options.configPath
        << ": line 7 names no bulletin, so the door saves no listing\n";
    return std::nullopt;
  }
  return names;
}

int ListListings(const ListOptions& options, const BulletinNames& names, ListHost& host,
                 std::ostream& out) {
  EntryPairing pairing(SourceOf(host, names.ansi), SourceOf(host, names.plain));
  std::optional<std::string> search;
  if (options.search) search = Cp437FromUtf8(*options.search);
  auto shown = [&](const ListedEntry& entry) {
    return !options.search || (search && ListingHolds(entry.listing(), *search));
  };
  if (options.mode == ListOptions::Mode::kJson) {
    out << "[";
    const char* separator = "\n";
    while (std::optional<ListedEntry> entry = pairing.Next()) {
      if (!shown(*entry)) continue;
      out << separator << "  " << ListingJson(*entry);
      separator = ",\n";
    }
    out << (*separator == ',' ? "\n]\n" : "]\n");
    return 0;
  }
  const ListingTable table(host.OutputWidth(), !names.plain.empty());
  out << table.Header();
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    if (shown(*entry)) out << table.Row(*entry);
  }
  return 0;
}

// A file that cannot be opened is a finding of the check; the other file is
// checked still.
int CheckListings(const BulletinNames& names, ListHost& host, std::ostream& out) {
  int problems = 0;
  auto open = [&](const std::string& name) -> EntrySource {
    try {
      return SourceOf(host, name);
    } catch (const DosError& error) {
      out << Utf8FromCp437(name) << ": cannot be read: " << DosErrorText(error.code())
          << "\n";
      ++problems;
      return {};
    }
  };
  EntrySource ansi = open(names.ansi);
  EntrySource plain = open(names.plain);
  const bool bothRead = problems == 0;
  EntryPairing pairing(std::move(ansi), std::move(plain));
  int listings = 0;
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    ++listings;
    // With a file unread, every listing would be "in one file only".
    const std::vector<std::string> findings =
        CheckFindings(*entry, bothRead ? names : BulletinNames{});
    for (const std::string& finding : findings) out << finding << "\n";
    problems += static_cast<int>(findings.size());
  }
  out << listings << (listings == 1 ? " listing, " : " listings, ");
  if (problems == 0) {
    out << (names.plain.empty() ? "all whole\n" : "all whole and in both files\n");
    return 0;
  }
  out << problems << (problems == 1 ? " problem\n" : " problems\n");
  return 1;
}

}  // namespace

ParsedListArguments ParseListArguments(const std::vector<std::string_view>& arguments) {
  ListOptions options;
  bool modeGiven = false;
  bool pathGiven = false;
  auto setMode = [&](ListOptions::Mode mode) {
    if (modeGiven) return false;
    options.mode = mode;
    modeGiven = true;
    return true;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--json" || argument == "--check") {
      if (!setMode(argument == "--json" ? ListOptions::Mode::kJson
                                        : ListOptions::Mode::kCheck)) {
        return {.error = "--json and --check go alone"};
      }
    } else if (argument == "--search" || argument.starts_with("--search=")) {
      if (options.search) return {.error = "--search is given twice"};
      if (argument == "--search") {
        if (i + 1 == arguments.size()) return {.error = "--search needs a text"};
        options.search = std::string(arguments[++i]);
      } else {
        options.search = std::string(argument.substr(9));
      }
    } else if (argument.starts_with("-") && argument != "-") {
      return {.error = "unknown option " + std::string(argument)};
    } else {
      if (pathGiven) return {.error = "one configuration file only"};
      options.configPath = std::string(argument);
      pathGiven = true;
    }
  }
  if (options.search && options.mode == ListOptions::Mode::kCheck) {
    return {.error =
                "--check looks at every listing; --search goes with the table or --json"};
  }
  return {.options = std::move(options)};
}

int RunList(const ListOptions& options, ListHost& host, std::ostream& out,
            std::ostream& err) {
  const std::optional<BulletinNames> names = ReadNames(options, host, err);
  if (!names) return 1;
  try {
    if (options.mode == ListOptions::Mode::kCheck)
      return CheckListings(*names, host, out);
    return ListListings(options, *names, host, out);
  } catch (const DosError& error) {
    out.flush();
    err << ErrorLine(error, names->ansi) << "\n";
    return 1;
  }
}

}  // namespace sgpt
