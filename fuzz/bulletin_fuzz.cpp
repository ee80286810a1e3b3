// A bulletin may hold anything: a SysOp's own text, entries torn by a crash,
// a hand edit. The reader must take any bytes, find entries only inside the
// file, in order and apart, and read back every entry the door writes as
// the listing that went in.
//
// fuzz-sources: @core
// fuzz-args: -max_len=4096

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/text_routines.h"
#include "door/bulletin.h"
#include "fuzz/fuzz_support.h"
#include "list/bulletin_reader.h"
#include "testing/bulletin_fixtures.h"

using namespace sgpt;

namespace {

std::vector<FoundEntry> ReadAll(std::string_view bytes, size_t piece) {
  BulletinReader reader(BytesIn(bytes, piece));
  std::vector<FoundEntry> found;
  while (std::optional<FoundEntry> entry = reader.Next()) found.push_back(*entry);
  return found;
}

void CheckAnyBytes(std::string_view bytes) {
  const std::vector<FoundEntry> found = ReadAll(bytes, 1 + bytes.size() % 13);
  uint64_t after = 0;
  for (const FoundEntry& entry : found) {
    Require(entry.begin >= after, "entries are in order and apart");
    Require(entry.begin < entry.end && entry.end <= bytes.size(),
            "entries lie in the file");
    Require(entry.firstLine <= entry.lastLine, "an entry's lines are in order");
    after = entry.end;
  }
}

// A listing as a caller can type it: each answer up to 255 bytes of 32 and
// up, the rates as the door's number parsing makes them.
ListingRecord ListingFrom(std::string_view bytes) {
  std::vector<std::string> answers(12);
  size_t field = 0;
  for (char c : bytes) {
    if (c == '\n') {
      if (++field == answers.size()) break;
    } else if (static_cast<unsigned char>(c) >= 32 && answers[field].size() < 255) {
      answers[field] += c;
    }
  }
  ListingRecord l;
  l.boardName = answers[0];
  l.location = answers[1];
  l.hours = answers[2];
  l.phoneNode1 = answers[3];
  l.phoneNode2 = answers[4];
  l.sysopName = answers[5];
  l.comment1 = answers[6];
  l.comment2 = answers[7];
  l.software = answers[8];
  l.lowestBaud = ParseNumber(answers[9]);
  l.highestBaud = ParseNumber(answers[10]);
  return l;
}

// Without colours to end a value, the reader takes the first label after a
// value's field width as the value's end; a value that holds the label, or
// ends in part of it so that the real label completes it, ends early.
bool PlainFormIsAmbiguous(const ListingRecord& l) {
  auto endsEarly = [](const std::string& value, size_t width, std::string_view label) {
    const std::string padded = PadRight(value, width);
    const std::string separator = "    " + std::string(label);
    return (padded + separator).find(separator, width) != padded.size();
  };
  return endsEarly(l.boardName, 25, "Phone Number (Node 1):  ") ||
         endsEarly(l.location, 20, "Phone Number (Node 2):  ") ||
         endsEarly(l.sysopName, 20, "BBS Software:  ") ||
         endsEarly(l.hours, 14, "Baud Rates Supported:  ");
}

void CheckRoundTrip(std::string_view bytes) {
  const ListingRecord l = ListingFrom(bytes);
  for (bool ansi : {true, false}) {
    if (!ansi && PlainFormIsAmbiguous(l)) continue;
    const std::string file = BulletinEntry(l, ansi) + BulletinEntry(l, ansi);
    const std::vector<FoundEntry> found = ReadAll(file, 4096);
    Require(found.size() == 2, "two entries written, two read");
    for (const FoundEntry& entry : found) {
      Require(!entry.torn, "an entry the door wrote is whole");
      Require(entry.listing == ShownListing(BulletinListingOf(l)),
              "the entry reads back as the listing");
      Require(entry.form == (ansi ? EntryForm::kAnsi : EntryForm::kPlain), "its form");
    }
    Require(found[0].begin == 0 && found[1].end == file.size(), "the entries' bytes");
    Require(RateValue(found[0].listing.lowestBaud) == l.lowestBaud, "the lowest rate");
    Require(RateValue(found[0].listing.highestBaud) == l.highestBaud, "the highest rate");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  CheckAnyBytes(bytes);
  CheckRoundTrip(bytes);
  return 0;
}
