#include "list/entry_pairing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sgpt {
namespace {

// A file of entries named by letters; a lower-case letter is a torn entry.
EntrySource Entries(std::string names) {
  auto at = std::make_shared<size_t>(0);
  return [names, at]() -> std::optional<FoundEntry> {
    if (*at == names.size()) return std::nullopt;
    const char name = names[(*at)++];
    FoundEntry entry;
    entry.listing.boardName = std::string(1, static_cast<char>(std::toupper(name)));
    entry.torn = std::islower(name) != 0;
    entry.firstLine = *at;
    return entry;
  };
}

// The listings as "A+" (both files), "A<" (the ANSI file only), "A>" (the
// plain file only).
std::string Paired(EntrySource ansi, EntrySource plain) {
  EntryPairing pairing(std::move(ansi), std::move(plain));
  std::string out;
  int number = 0;
  while (std::optional<ListedEntry> entry = pairing.Next()) {
    EXPECT_EQ(entry->number, ++number);
    out += entry->listing().boardName;
    out += entry->ansi && entry->plain ? "+" : entry->ansi ? "<" : ">";
    out += " ";
  }
  return out;
}

TEST(EntryPairing, PairsEqualListingsInTheFilesOrder) {
  struct Case {
    const char* ansi;
    const char* plain;
    const char* paired;
  } cases[] = {
      {"ABC", "ABC", "A+ B+ C+ "},
      {"ABC", "AC", "A+ B< C+ "},
      {"AC", "ABC", "A+ B> C+ "},
      {"ABCD", "BADC", "A+ B+ C+ D+ "},  // saves that crossed between the files
      {"AAB", "AB", "A+ A< B+ "},        // the same listing saved twice
      {"AbC", "ABC", "A+ B< B> C+ "},    // a torn entry pairs with nothing
      {"AB", "aAB", "A> A+ B+ "},        // a torn plain entry before its file's next
      {"AB", "aB", "A< A> B+ "},
      {"A", "", "A< "},
      {"", "AB", "A> B> "},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Paired(Entries(c.ansi), Entries(c.plain)), c.paired)
        << c.ansi << " / " << c.plain;
  }
}

TEST(EntryPairing, AFileNotInUseGivesNoEntries) {
  EXPECT_EQ(Paired(Entries("AB"), {}), "A< B< ");
}

TEST(EntryPairing, LooksAheadAFixedNumberOfEntries) {
  // A listing that the other file holds further on than the look-ahead
  // stays unpaired, however long the files: memory stays flat.
  const size_t reach = EntryPairing::kLookAhead;
  EXPECT_EQ(Paired(Entries("Y"), Entries(std::string(reach - 1, 'X') + "Y")).substr(0, 3),
            "X> ");
  EXPECT_EQ(Paired(Entries("Y"), Entries(std::string(reach, 'X') + "Y")).substr(0, 3),
            "Y< ");
}

}  // namespace
}  // namespace sgpt
