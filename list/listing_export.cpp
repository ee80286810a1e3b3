/*
 * Writes listings out as sections of a dialing directory and as CSV rows. DialingDirectory carries
 * its used names and its counts from one Section call to the next, so one object has to serve a
 * whole export, with LeftOut and exported() asked after the last Section. The CSV side keeps no
 * state: header and rows go through Row, which passes each cell to CsvCell.
 */
#include "list/listing_export.h"

#include <optional>
#include <string_view>
#include <vector>

#include "list/board_address.h"
#include "list/listing_text.h"

namespace sgpt {
namespace {

// A board's name as an INI section's: the brackets that would end it early
// or open another become parentheses; an empty name is the listing's number.
std::string SectionName(const ListedEntry& entry) {
  std::string name = Utf8FromCp437(entry.listing().boardName);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  while (!name.empty() && name.front() == ' ') name.erase(0, 1);
  for (char& c : name) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
  }
  if (name.empty()) name = "Listing " + std::to_string(entry.number);
  return name;
}

// The ' goes in before the test for quoting, so it ends up inside the quotes: =A,B becomes
// "'=A,B". Only the first character counts; a space before the = leaves the cell as it is.
std::string CsvCell(std::string text) {
  if (!text.empty() &&
      std::string_view("=+-@\t\r").find(text.front()) != std::string::npos)
    text.insert(0, "'");
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Row(const std::vector<std::string>& cells) {
  std::string row;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i > 0) row += ',';
    row += CsvCell(cells[i]);
  }
  return row + "\r\n";
}

}  // namespace

std::string DialingDirectory::Section(const ListedEntry& entry) {
  const BulletinListing& l = entry.listing();
  const std::optional<BoardAddress> address = AddressOf(l);
  if (!address) {
    auto blank = [](const std::string& field) {
      return field.find_first_not_of(' ') == std::string::npos;
    };
    // The conditional yields the counter itself, which ++ then raises. Text in either field is
    // enough to count under phoneOnly_.
    ++(blank(l.phoneNode1) && blank(l.phoneNode2) ? noNumber_ : phoneOnly_);
    return "";
  }
  const std::string base = SectionName(entry);
  std::string name = base;
  // insert fails on a taken name, so n rises until one is free. Numbered names are kept too: a
  // board really called "Owl (2)", coming after two called "Owl", gets "Owl (2) (2)".
  for (int n = 2; !names_.insert(name).second; ++n)
    name = base + " (" + std::to_string(n) + ")";
  ++exported_;
  return "[" + name + "]\n\tAddress=" + address->host +
         "\n\tPort=" + std::to_string(address->port) + "\n\tConnectionType=" +
         (address->protocol == BoardAddress::Protocol::kSsh ? "SSH" : "Telnet") + "\n\n";
}

std::string DialingDirectory::LeftOut() const {
  const int left = phoneOnly_ + noNumber_;
  if (left == 0) return "";
  auto listings = [](int n) {
    return std::to_string(n) + (n == 1 ? " listing" : " listings");
  };
  std::string text = listings(left) + " left out: ";
  if (phoneOnly_ > 0) {
    text += std::to_string(phoneOnly_) + (phoneOnly_ == 1 ? " gives" : " give") +
            " only telephone numbers";
  }
  if (phoneOnly_ > 0 && noNumber_ > 0) text += ", ";
  if (noNumber_ > 0) {
    text += std::to_string(noNumber_) + (noNumber_ == 1 ? " gives" : " give") +
            " no number or address";
  }
  return text;
}

std::string CsvHeader() {
  return Row({"number", "boardName", "location", "hours", "phoneNode1", "phoneNode2",
              "sysopName", "comment1", "comment2", "software", "lowestBaud",
              "highestBaud", "note"});
}

// The number, nine text fields, two rates and the note make the 13 cells CsvHeader names. Nothing
// ties the two orders together, so a change here needs the same change there.
std::string CsvRow(const ListedEntry& entry, bool twoFiles) {
  const BulletinListing& l = entry.listing();
  std::vector<std::string> cells = {std::to_string(entry.number)};
  for (const std::string* field :
       {&l.boardName, &l.location, &l.hours, &l.phoneNode1, &l.phoneNode2, &l.sysopName,
        &l.comment1, &l.comment2, &l.software}) {
    cells.push_back(Utf8FromCp437(*field));
  }
  cells.push_back(RateNumber(l.lowestBaud));
  cells.push_back(RateNumber(l.highestBaud));
  cells.push_back(ListingNote(entry, twoFiles));
  return Row(cells);
}

}  // namespace sgpt
