#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "list/bulletin_reader.h"

namespace sgpt {

// One listing of the bulletins: its entry in the ANSI file, in the plain
// file, or both. Numbers count the listings from 1 in the order of the
// files, so that the same files always give the same numbers.
struct ListedEntry {
  int number = 0;
  std::optional<FoundEntry> ansi;
  std::optional<FoundEntry> plain;

  const BulletinListing& listing() const { return ansi ? ansi->listing : plain->listing; }
  bool torn() const { return (ansi && ansi->torn) || (plain && plain->torn); }
};

// Where the pairing takes each file's entries from; nothing at the end.
using EntrySource = std::function<std::optional<FoundEntry>()>;

// Pairs the entries of the two bulletins, which the door appends in the same
// order, into listings, in flat memory: it looks ahead a fixed number of
// entries in each file, so that an entry missing from one file, or two
// entries that two doors saving at once put in the other order, still pair
// up. Whole entries pair when all their fields are equal; a torn entry
// stands alone.
class EntryPairing {
 public:
  // A file that is not in use gives no entries.
  EntryPairing(EntrySource ansi, EntrySource plain);

  std::optional<ListedEntry> Next();

  // How many entries ahead of the first unpaired one are looked at.
  static constexpr size_t kLookAhead = 64;

 private:
  void Fill(std::deque<FoundEntry>& queue, EntrySource& source, bool& ended);
  ListedEntry Numbered(ListedEntry entry);

  EntrySource ansiSource_;
  EntrySource plainSource_;
  bool ansiEnded_ = false;
  bool plainEnded_ = false;
  std::deque<FoundEntry> ansi_;
  std::deque<FoundEntry> plain_;
  int lastNumber_ = 0;
};

}  // namespace sgpt
