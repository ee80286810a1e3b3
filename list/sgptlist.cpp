/*
 * Parses the command line into options and runs the one mode they choose against a host that
 * supplies the files, the lock, the clock, the prober and the terminal. The modes pull entries out
 * of an EntryPairing one by one; a pairing is used up by one walk, so whoever needs a second walk
 * opens the bulletins again. Table, JSON, page and exports read without the lock, the check takes
 * it where it can, and removal and a real import read and write under one lock. Errors in the
 * arguments come back as text, and a DosError thrown in a mode ends in RunList as one line and
 * exit code 1.
 */
#include "list/sgptlist.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "common/bulletin_entry.h"
#include "list/board_address.h"
#include "list/entry_pairing.h"
#include "list/entry_removal.h"
#include "list/listing_export.h"
#include "list/listing_import.h"
#include "list/listing_page.h"
#include "list/listing_text.h"
#include "list/probe_text.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_error_text.h"

namespace sgpt {
namespace {

// The path inside the error wins; the caller's path is named only when the error carries none.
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

// An empty name gives an empty source, which stands for a file not in use. The reader is held by a
// shared pointer, so it lives as long as the source does, and copies of the source share one
// reading position.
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
  // Testing the ANSI name is enough, since NamesInUse gives two empty names when that one is
  // missing.
  if (names.ansi.empty()) {
    err << "sgptlist: " << options.configPath
        << ": line 7 names no bulletin, so the door saves no listing\n";
    return std::nullopt;
  }
  return names;
}

// What a probe found, by listing number, and when it ran.
struct Probes {
  // Keyed by listing number, so that a later walk over the bulletins can find the result again. A
  // listing without an internet address has no key.
  std::map<int, ProbeResult> results;
  std::string probedAt;

  // Null when the listing has no result. The pointer leads into the map, so it must not outlive
  // this object.
  const ProbeResult* Of(const ListedEntry& entry) const {
    auto found = results.find(entry.number);
    return found == results.end() ? nullptr : &found->second;
  }
};

// Tries every shown listing that gives an internet address, all in one run
// before anything is written, so that the output is whole or not there.
template <typename Shown>
Probes ProbeListings(const ListOptions& options, const BulletinNames& names,
                     ListHost& host, const Shown& shown) {
  Probes probes;
  // Taken before the probing starts, so the output gives the start of the run.
  probes.probedAt = MinuteText(host.Now());
  // The two lists grow in step: target i belongs to the listing numbers[i], and the results are
  // matched by the same index.
  std::vector<int> numbers;
  std::vector<ProbeTarget> targets;
  // A pairing of its own, because walking the caller's here would leave nothing for the output to
  // read.
  EntryPairing pairing(SourceOf(host, names.ansi), SourceOf(host, names.plain));
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    if (!shown(*entry)) continue;
    if (std::optional<BoardAddress> address = AddressOf(entry->listing())) {
      numbers.push_back(entry->number);
      targets.push_back({address->host, address->port,
                         address->protocol == BoardAddress::Protocol::kSsh});
    }
  }
  ProbeLimits limits;
  if (options.probeTimeout) {
    limits.perBoard = *options.probeTimeout;
    // The limit of the whole run is only ever raised. With 300 seconds per board it becomes at
    // least 900 seconds; a short timeout leaves the default as it is, unless three times the
    // timeout is more.
    limits.wholeRun = std::max(
        limits.wholeRun, std::chrono::milliseconds(3 * options.probeTimeout->count()));
  }
  const std::vector<ProbeResult> results = host.Prober().Probe(targets, limits);
  // Should fewer results than targets come back, the last listings stay without one and are shown
  // like those without an address.
  for (size_t i = 0; i < numbers.size() && i < results.size(); ++i)
    probes.results[numbers[i]] = results[i];
  return probes;
}

// The probe's count by outcome, for the end of the table.
std::string ProbeSummary(const Probes& probes) {
  // The map puts the counts in the order of the State values and leaves out states that did not
  // occur: one silent board gives "1 board, 1 silent".
  std::map<ProbeResult::State, int> counts;
  for (const auto& [number, result] : probes.results) ++counts[result.state];
  std::string text = "Probed " + probes.probedAt + ": " +
                     std::to_string(probes.results.size()) +
                     (probes.results.size() == 1 ? " board" : " boards");
  for (const auto& [state, count] : counts)
    text += ", " + std::to_string(count) + " " + ProbeStateName(state);
  return text + "\n";
}

// The page, to its file or to `out`; the file is put in place only once
// the page is whole.
template <typename Shown>
int ListPage(const ListOptions& options, EntryPairing& pairing, const Shown& shown,
             ListHost& host, const Probes* probes, std::ostream& out) {
  // The board's name is read before the output is created, so an error in reading it comes before
  // anything is written.
  const ListingPage page(host.ReadBoard(options.configPath).bbsName, host.Now());
  std::unique_ptr<OutputFile> file;
  if (options.pagePath) file = host.CreateOutput(*options.pagePath);
  auto write = [&](std::string_view bytes) {
    if (file) {
      file->Write(bytes);
    } else {
      out << bytes;
    }
  };
  write(page.Opening());
  int count = 0;
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    if (!shown(*entry)) continue;
    // A null result stands both for a run without --probe and for a listing without a result; the
    // time is empty only without --probe.
    write(page.Listing(*entry, probes ? probes->Of(*entry) : nullptr,
                       probes ? probes->probedAt : ""));
    ++count;
  }
  write(page.Closing(count));
  // An exception in the loop above skips this call.
  if (file) file->Commit();
  return 0;
}

// The dialing directory or the CSV on `out`; what the directory leaves out
// is said on `err`.
template <typename Shown>
int Export(const ListOptions& options, const BulletinNames& names, EntryPairing& pairing,
           const Shown& shown, std::ostream& out, std::ostream& err) {
  // The CSV rows are told whether a plain bulletin is in use, as only then does it mean something
  // that a listing is in one file. No summary follows on `err`, unlike for the directory.
  if (options.exportFormat == ListOptions::Export::kCsv) {
    out << CsvHeader();
    while (std::optional<ListedEntry> entry = pairing.Next()) {
      if (shown(*entry)) out << CsvRow(*entry, !names.plain.empty());
    }
    return 0;
  }
  DialingDirectory directory;
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    // The directory object keeps count while the sections are made, so its totals are asked for
    // after the loop.
    if (shown(*entry)) out << directory.Section(*entry);
  }
  // Flushed first, so that the summary comes after the directory when both streams go to one
  // terminal.
  out.flush();
  err << "sgptlist: " << directory.exported()
      << (directory.exported() == 1 ? " listing" : " listings")
      << " in the dialing directory";
  const std::string leftOut = directory.LeftOut();
  err << (leftOut.empty() ? "" : "; ") << leftOut << "\n";
  return 0;
}

// Common to the table, the JSON, the page and the exports: they share one pairing and one test of
// which listings to show. The probe, if asked for, uses the same test, so a listing that the
// search hides is not contacted.
int ListListings(const ListOptions& options, const BulletinNames& names, ListHost& host,
                 std::ostream& out, std::ostream& err) {
  EntryPairing pairing(SourceOf(host, names.ansi), SourceOf(host, names.plain));
  std::optional<std::string> search;
  // The fields are compared as code page 437 bytes. A text that cannot be written in that code
  // page cannot be in a listing, so `search` stays empty and the test below shows nothing, instead
  // of everything as it does without --search.
  if (options.search) search = Cp437FromUtf8(*options.search);
  auto shown = [&](const ListedEntry& entry) {
    return !options.search || (search && ListingHolds(entry.listing(), *search));
  };
  std::optional<Probes> probes;
  if (options.probe) probes = ProbeListings(options, names, host, shown);
  // Null means that no probe was asked for, which the JSON tells apart from a probe that has no
  // result for a listing.
  const Probes* probed = probes ? &*probes : nullptr;
  if (options.mode == ListOptions::Mode::kHtml)
    return ListPage(options, pairing, shown, host, probed, out);
  if (options.mode == ListOptions::Mode::kExport) {
    return Export(options, names, pairing, shown, out, err);
  }
  if (options.mode == ListOptions::Mode::kJson) {
    out << "[";
    // The separator goes before each object, so no comma is left after the last. It also remembers
    // whether anything was written: with no listings the output is "[]".
    const char* separator = "\n";
    while (std::optional<ListedEntry> entry = pairing.Next()) {
      if (!shown(*entry)) continue;
      std::string json = ListingJson(*entry);
      if (probed) {
        // Takes the closing brace off the listing's object so that one more key can go in. The
        // probe's object loses its brace below for the same reason, to take "probedAt"; the "}}"
        // then closes both. So {"number": 4} ends as {"number": 4, "probe": {..., "probedAt":
        // "..."}}.
        json.pop_back();
        const ProbeResult* result = probed->Of(*entry);
        if (result) {
          std::string probe = ProbeJson(*result);
          probe.pop_back();
          json +=
              ", \"probe\": " + probe + ", \"probedAt\": \"" + probed->probedAt + "\"}}";
        } else {
          // With --probe each object has the key, and null says that there is no result for this
          // listing.
          json += ", \"probe\": null}";
        }
      }
      out << separator << "  " << json;
      separator = ",\n";
    }
    // The separator is a comma once an object has been written; only then does the bracket need a
    // line of its own.
    out << (*separator == ',' ? "\n]\n" : "]\n");
    return 0;
  }
  // The width is empty when the output is not a terminal, and the table then has its fixed
  // columns.
  const ListingTable table(host.OutputWidth(), !names.plain.empty());
  out << table.Header();
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    if (!shown(*entry)) continue;
    const ProbeResult* result = probed ? probed->Of(*entry) : nullptr;
    out << table.Row(*entry, result ? ProbeMark(*result) : "");
  }
  if (probed) out << ProbeSummary(*probed);
  return 0;
}

// Reads a bulletin through the lock.
EntrySource LockedSource(LockedBulletins& locked, Bulletin which) {
  // Read gives a unique pointer; it is made shared so that the lambda below can be copied. The
  // reader holds that lambda, and so the bytes live as long as the source.
  std::shared_ptr<ByteReader> bytes = locked.Read(which);
  auto reader = std::make_shared<BulletinReader>(
      [bytes](std::span<char> buffer) { return bytes->Read(buffer); });
  return [reader] { return reader->Next(); };
}

// A file that cannot be opened is a finding of the check; the other file is
// checked still. The check reads under the doors' lock where it can take
// it, so that a save in progress is not taken for a listing in one file
// only and a save a crash cut short has been finished; where it cannot (a
// directory the SysOp may not write to), it reads the files as they are.
int CheckListings(const BulletinNames& names, ListHost& host, std::ostream& out) {
  // Counts unreadable files and findings alike; anything above zero makes the exit code 1.
  int problems = 0;
  auto readable = [&](const std::string& name) {
    try {
      // Only the opening matters here and the source is dropped at once; the reading further down
      // opens the file again. An empty name counts as readable, since that file is not in use.
      if (!name.empty()) host.OpenBulletin(name);
      return true;
    } catch (const DosError& error) {
      out << Utf8FromCp437(name) << ": cannot be read: " << DosErrorText(error.code())
          << "\n";
      ++problems;
      return false;
    }
  };
  const bool ansiReadable = readable(names.ansi);
  const bool plainReadable = readable(names.plain);
  std::unique_ptr<LockedBulletins> locked;
  try {
    // Going without the lock is no problem to report: after a DosError, or when the host gives
    // null, `locked` is empty and the files are opened directly.
    locked = host.Lock(names);
  } catch (const DosError&) {
  }
  auto open = [&](const std::string& name, Bulletin which, bool ok) -> EntrySource {
    // A file that could not be opened was reported above, so it becomes an empty source here
    // instead of throwing a second time.
    if (name.empty() || !ok) return {};
    return locked ? LockedSource(*locked, which) : SourceOf(host, name);
  };
  EntrySource ansi = open(names.ansi, Bulletin::kAnsi, ansiReadable);
  EntrySource plain = open(names.plain, Bulletin::kPlain, plainReadable);
  // Taken now, while `problems` counts unreadable files only; the loop below adds the findings
  // about entries to the same number.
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

// The entries of the listings numbered `numbers` (in order, each once), or
// nothing when a number has no listing: then `err` says so.
std::optional<std::vector<ListedEntry>> FindListings(EntryPairing& pairing,
                                                     const std::vector<int>& numbers,
                                                     std::ostream& err) {
  // `numbers` must be ascending and without duplicates, which ParseListArguments sees to. The
  // search below needs the order, and the comparison of the two sizes needs each number to occur
  // once.
  std::vector<ListedEntry> found;
  int count = 0;
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    // After the loop this is the number of the last listing, or 0 when the bulletins are empty.
    count = entry->number;
    if (std::binary_search(numbers.begin(), numbers.end(), count))
      found.push_back(*entry);
  }
  if (found.size() == numbers.size()) return found;
  for (int number : numbers) {
    // Only the first number past the end is named: with 3 listings and the numbers 2, 5 and 9, the
    // message speaks of listing 5.
    if (number > count) {
      err << "sgptlist: there is no listing " << number << "; the bulletins hold "
          << count << "; nothing removed\n";
      break;
    }
  }
  return std::nullopt;
}

// A listing as the SysOp is asked about it.
std::string Described(const ListedEntry& entry, const BulletinNames& names) {
  const BulletinListing& l = entry.listing();
  std::string text = ListingTitle(entry) + ", " + Utf8FromCp437(l.location) + ", SysOp " +
                     Utf8FromCp437(l.sysopName);
  // Torn comes first: such an entry is not also said to be in one file only.
  if (entry.torn()) {
    text += " (torn)";
  } else if (!names.plain.empty() && !(entry.ansi && entry.plain)) {
    text += " (only in " + Utf8FromCp437(entry.ansi ? names.ansi : names.plain) + ")";
  }
  return text;
}

// Compares what the SysOp was shown: the fields, the files that hold the entry and whether it is
// torn. Byte positions are left out, because the ones used for cutting come from the reading under
// the lock.
bool SameListing(const ListedEntry& a, const ListedEntry& b) {
  return a.listing() == b.listing() && a.ansi.has_value() == b.ansi.has_value() &&
         a.plain.has_value() == b.plain.has_value() && a.torn() == b.torn();
}

// Asks about the listings before anything is locked, so that no door waits
// while the SysOp thinks; what is removed under the lock must be what was
// confirmed.
std::optional<std::vector<ListedEntry>> Confirmed(const ListOptions& options,
                                                  const BulletinNames& names,
                                                  ListHost& host, std::ostream& out,
                                                  std::ostream& err) {
  // This pairing reads without the lock and serves the question only; RemoveListings reads the
  // bulletins again before it cuts.
  EntryPairing pairing(SourceOf(host, names.ansi), SourceOf(host, names.plain));
  std::optional<std::vector<ListedEntry>> listings =
      FindListings(pairing, options.numbers, err);
  if (!listings) return std::nullopt;
  for (const ListedEntry& entry : *listings)
    out << "  " << Described(entry, names) << "\n";
  // The listings must be on the screen before the question about them appears.
  out.flush();
  const std::string these =
      listings->size() == 1 ? "this listing"
                            : "these " + std::to_string(listings->size()) + " listings";
  const std::optional<bool> yes = host.Confirm("Remove " + these + "? [y/N] ");
  // No value means that there is nobody to ask, false that the SysOp declined. Both return
  // nothing, and the caller then exits with 1.
  if (!yes) {
    err << "sgptlist: not removing without a confirmation, and there is no terminal to "
           "ask at; --yes removes without asking\n";
    return std::nullopt;
  }
  if (!*yes) {
    out << "Nothing removed.\n";
    return std::nullopt;
  }
  return listings;
}

// The order matters: ask, lock, read again, compare, and only then cut. Each check that fails
// returns before the first Rewrite, so the bulletins stay as they were.
int RemoveListings(const ListOptions& options, const BulletinNames& names, ListHost& host,
                   std::ostream& out, std::ostream& err) {
  std::optional<std::vector<ListedEntry>> confirmed;
  if (!options.yes) {
    confirmed = Confirmed(options, names, host, out, err);
    if (!confirmed) return 1;
  }
  std::unique_ptr<LockedBulletins> locked = host.Lock(names);
  // A null lock means that the wait was interrupted; a real failure to lock arrives as a DosError.
  if (!locked) {
    err << "sgptlist: interrupted while waiting for the bulletins; nothing removed\n";
    return 1;
  }
  // Read afresh under the lock, since the numbers and byte positions seen earlier may have moved
  // with a door's save.
  EntryPairing pairing(
      LockedSource(*locked, Bulletin::kAnsi),
      names.plain.empty() ? EntrySource() : LockedSource(*locked, Bulletin::kPlain));
  const std::optional<std::vector<ListedEntry>> listings =
      FindListings(pairing, options.numbers, err);
  if (!listings) return 1;
  for (const ListedEntry& entry : *listings) {
    const auto named = options.boardNames.find(entry.number);
    const std::string board = Utf8FromCp437(entry.listing().boardName);
    // The name given as "12=Name" must match the whole board name, case included, in UTF-8. With
    // --yes this is the only check that the number still means the board the SysOp had in mind.
    if (named != options.boardNames.end() && named->second != board) {
      err << "sgptlist: listing " << entry.number << " is " << board << ", not "
          << named->second << "; nothing removed\n";
      return 1;
    }
  }
  // Both lists follow the same numbers, so they are compared one by one. Without a question there
  // is nothing to compare with, and the step is skipped.
  if (confirmed && !std::equal(listings->begin(), listings->end(), confirmed->begin(),
                               confirmed->end(), SameListing)) {
    err << "sgptlist: the bulletins changed while you were asked; nothing removed; "
           "list them again\n";
    return 1;
  }
  // One list for each file, because the same listing lies at different positions in the two, and
  // may be in only one of them.
  std::vector<ByteRange> ansi, plain;
  for (const ListedEntry& entry : *listings) {
    if (entry.ansi) ansi.push_back({entry.ansi->begin, entry.ansi->end});
    if (entry.plain) plain.push_back({entry.plain->begin, entry.plain->end});
  }
  for (auto [which, cut] :
       {std::pair(Bulletin::kAnsi, &ansi), {Bulletin::kPlain, &plain}}) {
    // A file that holds none of the listings is not rewritten.
    if (cut->empty()) continue;
    // The listings come in the order of their numbers, which need not be their order within each
    // file, so the ranges are put in ascending order for the copy.
    std::sort(cut->begin(), cut->end(),
              [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
    std::unique_ptr<ByteReader> bytes = locked->Read(which);
    CopyWithout(*bytes, locked->Rewrite(which), *cut);
  }
  // One commit after both files have been rewritten; an error in either rewrite throws past it.
  // The "Removed" lines follow it, so they speak of what is done.
  locked->Commit();
  for (const ListedEntry& entry : *listings)
    out << "Removed " << ListingTitle(entry) << ".\n";
  return 0;
}

// Appends the listings of another board's list that the bulletins do not
// hold yet, all in one append under the doors' lock (whole in both files or
// in neither, as a door's save), each entry as the door writes one; says
// which were added and which skipped, and why. With --dry-run nothing is
// locked or written.
int ImportListings(const ListOptions& options, const BulletinNames& names, ListHost& host,
                   std::ostream& out, std::ostream& err) {
  // The start of the list decides which reader gets it, a dialing directory or another board's
  // bulletin.
  std::string start(4096, '\0');
  {
    ByteSource peek = host.OpenImport(options.importPath);
    size_t got = 0;
    // A source may give fewer bytes than asked for, so it is read until the buffer is full or a
    // read gives 0, which is the end.
    while (got < start.size()) {
      const size_t n = peek(std::span<char>(start.data() + got, start.size() - got));
      if (n == 0) break;
      got += n;
    }
    // A short list must not be judged with the zero bytes that fill up the buffer.
    start.resize(got);
  }
  // The list is opened anew, as the look at its start has used up those bytes. It is read whole
  // before the lock is taken, so no door waits for it.
  const std::vector<OfferedListing> offered =
      IsDialingDirectory(start)
          ? ReadDialingDirectory(host.OpenImport(options.importPath))
          : ReadOtherBulletin(host.OpenImport(options.importPath));
  std::unique_ptr<LockedBulletins> locked;
  if (!options.dryRun) {
    locked = host.Lock(names);
    if (!locked) {
      err << "sgptlist: interrupted while waiting for the bulletins; nothing added\n";
      return 1;
    }
  }
  auto source = [&](const std::string& name, Bulletin which) -> EntrySource {
    if (name.empty()) return {};
    // A dry run holds no lock and reads the bulletins as they are.
    return locked ? LockedSource(*locked, which) : SourceOf(host, name);
  };
  // Keeps the first number when two entries have the same key, because emplace leaves an existing
  // one alone.
  std::map<ListingKey, int> listed;
  EntryPairing pairing(source(names.ansi, Bulletin::kAnsi),
                       source(names.plain, Bulletin::kPlain));
  while (std::optional<ListedEntry> entry = pairing.Next())
    listed.emplace(KeyOf(entry->listing()), entry->number);
  // The keys accepted from this list so far. Another offer with the same key is skipped, as the
  // bulletins read above do not hold the first one yet.
  std::set<ListingKey> taken;
  std::string ansi, plain;
  std::vector<std::string> added;
  int skipped = 0;
  for (const OfferedListing& o : offered) {
    const std::string title = "\"" + Utf8FromCp437(o.listing.boardName) + "\" (" +
                              Utf8FromCp437(o.listing.phoneNode1) + ")";
    const ListingKey key = KeyOf(o.listing);
    std::string why = o.unusable;
    // The reasons are tried in order, and the first one is given. An unusable listing is never put
    // in `taken`, so a usable one with the same key further down can still be added.
    if (why.empty() && listed.contains(key)) {
      why = "already listed as entry " + std::to_string(listed[key]);
    } else if (why.empty() && !taken.insert(key).second) {
      why = "in " + options.importPath + " twice";
    }
    if (!why.empty()) {
      out << "Skipped " << title << ": " << why << ".\n";
      ++skipped;
      continue;
    }
    // Both texts grow in step, so each added listing is in both, in the same order. The plain text
    // stays empty when no plain bulletin is in use.
    ansi += RenderBulletinEntry(o.listing, EntryForm::kAnsi);
    if (!names.plain.empty()) plain += RenderBulletinEntry(o.listing, EntryForm::kPlain);
    added.push_back(title);
  }
  // Skipped in a dry run and when nothing is new. "Added" is printed only after it has returned,
  // since an error throws past the messages.
  if (locked && !added.empty()) locked->Append(ansi, plain);
  for (const std::string& title : added)
    out << (options.dryRun ? "Would add " : "Added ") << title << ".\n";
  out << added.size() << (added.size() == 1 ? " listing " : " listings ")
      << (options.dryRun ? "would be added" : "added") << ", " << skipped
      << " skipped.\n";
  return 0;
}

// A word that follows --remove: a whole number from 1 on, and after an "="
// the board name that listing must have.
struct ListingToRemove {
  int number;
  std::optional<std::string> boardName;
};
// Declared ahead because the next function uses it.
std::optional<int> ListingNumber(std::string_view text);
std::optional<ListingToRemove> ListingToRemoveIn(std::string_view text) {
  // The first "=" divides the word, so "12=A=B" is listing 12 with the name "A=B". "12=" asks for
  // an empty name, which is not the same as giving none.
  const size_t equals = text.find('=');
  const std::optional<int> number = ListingNumber(text.substr(0, equals));
  if (!number) return std::nullopt;
  if (equals == std::string_view::npos) return ListingToRemove{*number, std::nullopt};
  return ListingToRemove{*number, std::string(text.substr(equals + 1))};
}

// A whole number from 1 on.
std::optional<int> ListingNumber(std::string_view text) {
  // Nine digits at most, so the largest number, 999,999,999, fits an int of 32 bits and stoi
  // cannot overflow. Signs and blanks are refused; leading zeros are not, so "007" is 7.
  if (text.empty() || text.size() > 9 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const int number = std::stoi(std::string(text));
  if (number < 1) return std::nullopt;
  return number;
}

// The word after --html is the page's file when it is named as a page is
// (or is "-", standard output): `--html SGPT.CFG` must never write a page
// over the configuration.
bool IsPageName(std::string_view word) {
  if (word == "-") return true;
  auto endsWith = [&](std::string_view suffix) {
    // The word must be longer than the ending, so a bare ".html" is no page name. The comparison
    // runs from the end and folds only the word's letters, so the endings passed in must be in
    // lower case.
    return word.size() > suffix.size() &&
           std::equal(suffix.rbegin(), suffix.rend(), word.rbegin(), [](char a, char b) {
             return a == std::tolower(static_cast<unsigned char>(b));
           });
  };
  return endsWith(".html") || endsWith(".htm");
}

// Seconds as typed ("5", "2.5"), from a tenth of a second to five minutes.
std::optional<std::chrono::milliseconds> Seconds(std::string_view text) {
  // Leaves only digits with at most one point between them, so stod gets no sign, no exponent and
  // no word it would throw on or read as infinity. ".5" and "5." are refused.
  if (text.empty() || text.size() > 8 ||
      !std::all_of(text.begin(), text.end(),
                   [](char c) { return (c >= '0' && c <= '9') || c == '.'; }) ||
      std::count(text.begin(), text.end(), '.') > 1 || text.front() == '.' ||
      text.back() == '.')
    return std::nullopt;
  const double seconds = std::stod(std::string(text));
  if (seconds < 0.1 || seconds > 300) return std::nullopt;
  // Rounded rather than cut off, since a decimal fraction may be slightly too small in binary;
  // "2.5" gives 2500.
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

constexpr const char* kAlone =
    "--json, --html, --export, --import, --check and --remove go alone";

}  // namespace

// Reads the words from left to right and returns at the first error. The result holds either
// options or an error, and the caller tells them apart by whether options are there. Which options
// go together is checked after the loop, so their order is free: "--yes --remove 3" means the same
// as "--remove 3 --yes".
ParsedListArguments ParseListArguments(const std::vector<std::string_view>& arguments) {
  ListOptions options;
  bool modeGiven = false;
  bool pathGiven = false;
  // False when a mode was already chosen, even the same one, so "--json --json" is refused.
  auto setMode = [&](ListOptions::Mode mode) {
    if (modeGiven) return false;
    options.mode = mode;
    modeGiven = true;
    return true;
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--json" || argument == "--check" || argument == "--remove") {
      const ListOptions::Mode mode = argument == "--json"    ? ListOptions::Mode::kJson
                                     : argument == "--check" ? ListOptions::Mode::kCheck
                                                             : ListOptions::Mode::kRemove;
      if (!setMode(mode)) return {.error = kAlone};
      // Takes words as long as they read as listings and leaves the first other word to the outer
      // loop: "--remove 3 5=Name SGPT.CFG" gives the numbers 3 and 5 and then the path.
      while (mode == ListOptions::Mode::kRemove && i + 1 < arguments.size()) {
        const std::optional<ListingToRemove> listing =
            ListingToRemoveIn(arguments[i + 1]);
        if (!listing) break;
        options.numbers.push_back(listing->number);
        if (listing->boardName) {
          const auto [named, added] =
              options.boardNames.emplace(listing->number, *listing->boardName);
          // Repeating a number is fine, with the same name or with none; two different names for
          // it contradict each other.
          if (!added && named->second != *listing->boardName) {
            return {.error = "listing " + std::to_string(listing->number) +
                             " is named twice, as two boards"};
          }
        }
        ++i;
      }
      if (mode == ListOptions::Mode::kRemove && options.numbers.empty()) {
        return {.error = "--remove needs the numbers of the listings"};
      }
    } else if (argument == "--html" || argument.starts_with("--html=")) {
      if (!setMode(ListOptions::Mode::kHtml)) return {.error = kAlone};
      if (argument != "--html") {
        // Seven is the length of "--html=", so nothing follows the sign.
        if (argument.size() == 7) return {.error = "--html= needs a file name"};
        options.pagePath = std::string(argument.substr(7));
      } else if (i + 1 < arguments.size() && IsPageName(arguments[i + 1])) {
        options.pagePath = std::string(arguments[++i]);
      }
      // Standard output is expressed by having no page path, whichever way the "-" was given.
      if (options.pagePath == "-") options.pagePath.reset();
    } else if (argument == "--export" || argument.starts_with("--export=")) {
      if (!setMode(ListOptions::Mode::kExport)) return {.error = kAlone};
      // Stays empty when no word follows, and so ends in the same error as an unknown format.
      std::string_view format;
      if (argument != "--export") {
        format = argument.substr(9);
      } else if (i + 1 < arguments.size()) {
        format = arguments[++i];
      }
      if (format == "syncterm") {
        options.exportFormat = ListOptions::Export::kSyncterm;
      } else if (format == "csv") {
        options.exportFormat = ListOptions::Export::kCsv;
      } else {
        return {.error = "--export takes syncterm or csv"};
      }
    } else if (argument == "--import" || argument.starts_with("--import=")) {
      if (!setMode(ListOptions::Mode::kImport)) return {.error = kAlone};
      if (argument != "--import") {
        options.importPath = std::string(argument.substr(9));
      } else if (i + 1 < arguments.size()) {
        options.importPath = std::string(arguments[++i]);
      }
      // Catches both "--import=" with nothing after it and --import as the last word.
      if (options.importPath.empty())
        return {.error = "--import needs the list to import"};
    } else if (argument == "--dry-run") {
      options.dryRun = true;
    } else if (argument == "--probe") {
      options.probe = true;
    } else if (argument == "--probe-timeout" ||
               argument.starts_with("--probe-timeout=")) {
      std::string_view value;
      if (argument != "--probe-timeout") {
        value = argument.substr(16);
      } else if (i + 1 < arguments.size()) {
        value = arguments[++i];
      }
      const std::optional<std::chrono::milliseconds> timeout = Seconds(value);
      if (!timeout) return {.error = "--probe-timeout takes seconds, from 0.1 to 300"};
      options.probeTimeout = timeout;
      // Giving a timeout asks for the probe too, so --probe need not be typed as well.
      options.probe = true;
    } else if (argument == "--yes") {
      options.yes = true;
    } else if (argument == "--search" || argument.starts_with("--search=")) {
      if (options.search) return {.error = "--search is given twice"};
      if (argument == "--search") {
        if (i + 1 == arguments.size()) return {.error = "--search needs a text"};
        options.search = std::string(arguments[++i]);
      } else {
        // An empty text is allowed here and finds every listing, whereas --search as the last word
        // is an error.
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
  if (options.search && (options.mode == ListOptions::Mode::kCheck ||
                         options.mode == ListOptions::Mode::kRemove)) {
    return {.error = "--search goes with the table, --json, --html or --export"};
  }
  if (options.probe && options.mode != ListOptions::Mode::kTable &&
      options.mode != ListOptions::Mode::kJson &&
      options.mode != ListOptions::Mode::kHtml) {
    return {.error = "--probe goes with the table, --json or --html"};
  }
  if (options.dryRun && options.mode != ListOptions::Mode::kImport) {
    return {.error = "--dry-run goes with --import"};
  }
  if (options.search && options.mode == ListOptions::Mode::kImport) {
    return {.error = "--search goes with the table, --json, --html or --export"};
  }
  if (options.yes && options.mode != ListOptions::Mode::kRemove) {
    return {.error = "--yes goes with --remove"};
  }
  // "5 3 5" becomes 3, 5: the ascending order without duplicates that FindListings relies on.
  std::sort(options.numbers.begin(), options.numbers.end());
  options.numbers.erase(std::unique(options.numbers.begin(), options.numbers.end()),
                        options.numbers.end());
  return {.options = std::move(options)};
}

// Returns the exit code: 0 when the mode did its work, 1 when it could not, when the removal was
// declined or when the check found something.
int RunList(const ListOptions& options, ListHost& host, std::ostream& out,
            std::ostream& err) {
  // ReadNames has already reported the reason when it gives nothing, so nothing more is printed.
  const std::optional<BulletinNames> names = ReadNames(options, host, err);
  if (!names) return 1;
  try {
    if (options.mode == ListOptions::Mode::kCheck)
      return CheckListings(*names, host, out);
    if (options.mode == ListOptions::Mode::kRemove) {
      return RemoveListings(options, *names, host, out, err);
    }
    if (options.mode == ListOptions::Mode::kImport) {
      return ImportListings(options, *names, host, out, err);
    }
    return ListListings(options, *names, host, out, err);
  } catch (const DosError& error) {
    // What was written before the error should appear before the message. An error without a path
    // is put down to the ANSI bulletin, the one that is in use in every mode.
    out.flush();
    err << ErrorLine(error, names->ansi) << "\n";
    return 1;
  }
}

}  // namespace sgpt
