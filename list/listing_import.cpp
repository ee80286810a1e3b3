/*
 * Reads other boards' lists into OfferedListing values. IsDialingDirectory judges the first bytes,
 * so that a caller can choose between ReadDialingDirectory and ReadOtherBulletin; both read their
 * source to its end. An entry that cannot be used is still returned, with its reason, so that it
 * can be reported. KeyOf gives the pair by which listings are compared.
 */
#include "list/listing_import.h"

#include <algorithm>
#include <cctype>

#include "list/bulletin_reader.h"
#include "platform/term/code_page_437.h"
#include "platform/term/utf8.h"

namespace sgpt {
namespace {

// The result is a view into the caller's text and must not outlive it. A CR goes at the end only,
// where LinesOf leaves it in files with CR LF line ends.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

// Changes A to Z alone. Bytes from 0x80 up stay, so in KeyOf an accented capital and its small
// letter remain different.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// UTF-8 as code page 437; a character code page 437 has not, or a byte that
// is no UTF-8, becomes '?'; a control character too, so that no entry
// line holds one.
std::string Cp437Of(std::string_view utf8) {
  std::string out;
  while (!utf8.empty()) {
    const unsigned char first = static_cast<unsigned char>(utf8.front());
    if (first < 0x80) {
      out += first >= 0x20 && first < 0x7F ? static_cast<char>(first) : '?';
      utf8.remove_prefix(1);
      continue;
    }
    const auto character = Utf8Character(utf8);
    // Dropping one byte and trying again at the next keeps the loop moving. A length of 0 has to
    // be caught here too, since removing 0 bytes would repeat for ever.
    if (!character || character->first == 0) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    const char32_t c = character->second;
    utf8.remove_prefix(character->first);
    if (std::optional<uint8_t> byte = UnicodeToCp437High(c)) {
      out += static_cast<char>(*byte);
    } else {
      out += '?';
    }
  }
  return out;
}

// Splits at LF. Bytes past the 4096th of a line are dropped until the next LF, so one endless line
// cannot fill memory. A file that ends in LF gives a last, empty line, which the caller skips.
std::vector<std::string> LinesOf(ByteSource& source) {
  std::vector<std::string> lines(1);
  char buffer[4096];
  while (const size_t got = source(buffer)) {
    for (size_t i = 0; i < got; ++i) {
      if (buffer[i] == '\n') {
        lines.emplace_back();
      } else if (lines.back().size() < 4096) {
        lines.back() += buffer[i];
      }
    }
  }
  return lines;
}

// A section of the dialing directory as it is read.
struct Section {
  std::string name;
  std::string address;
  std::string port;
  // Stands when a section has no ConnectionType line.
  std::string type = "telnet";
};

OfferedListing ListingOf(const Section& s) {
  OfferedListing offered;
  BulletinListing& l = offered.listing;
  l.boardName = Cp437Of(s.name);
  // What the door writes for rates a caller left empty.
  l.lowestBaud = "0";
  l.highestBaud = "0";
  const std::string address = Cp437Of(s.address);
  const std::string type = Lower(s.type);
  // The usual port is left out, so that a section with Port=23 and one with no port give the same
  // telnet address, and so the same KeyOf. Telnet with 2323 gives "host:2323"; SSH with 23 keeps
  // its ":23".
  const bool defaultPort = s.port.empty() || (type == "telnet" && s.port == "23") ||
                           (type == "ssh" && s.port == "22");
  const std::string port = defaultPort ? "" : ":" + Cp437Of(s.port);
  if (address.empty()) {
    offered.unusable = "no address";
  } else if (type == "telnet") {
    l.phoneNode1 = address + port;
  } else if (type == "ssh") {
    l.phoneNode1 = "ssh://" + address + port;
  } else if (type == "modem") {
    l.phoneNode1 = address;
  } else {
    offered.unusable =
        "a connection of type " + s.type + ", which the form has no way to give";
  }
  return offered;
}

}  // namespace

bool IsDialingDirectory(std::string_view start) {
  if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
  while (!start.empty()) {
    const size_t end = start.find('\n');
    const std::string_view line = Trimmed(start.substr(0, end));
    // The first line that is neither blank nor a comment decides. A heading cut off before its ']'
    // by the end of `start` does not count as one.
    if (!line.empty() && line.front() != ';' && line.front() != '#')
      return line.front() == '[' && line.back() == ']';
    // Without this, npos + 1 would wrap to 0, nothing would be removed and the loop would not end.
    if (end == std::string_view::npos) break;
    start.remove_prefix(end + 1);
  }
  return false;
}

std::vector<OfferedListing> ReadDialingDirectory(ByteSource source) {
  std::vector<OfferedListing> listings;
  std::optional<Section> section;
  for (std::string& raw : LinesOf(source)) {
    std::string_view line = Trimmed(raw);
    // The byte order mark would otherwise hide the '[' of a heading on the first line, and that
    // section would be lost.
    if (line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    // A section is complete only when the next heading or the end of the file is reached, hence
    // the second push after the loop. A line that passes this test has at least two characters, so
    // size() - 2 cannot wrap; "[]" gives an empty name.
    if (line.front() == '[' && line.back() == ']') {
      if (section) listings.push_back(ListingOf(*section));
      section = Section{.name = std::string(Trimmed(line.substr(1, line.size() - 2)))};
      continue;
    }
    // The first '=' splits the line, so a value may hold others. Lines before the first heading
    // are skipped, and of a repeated key the last value stands.
    const size_t equals = line.find('=');
    if (!section || equals == std::string_view::npos) continue;
    const std::string key = Lower(Trimmed(line.substr(0, equals)));
    const std::string value(Trimmed(line.substr(equals + 1)));
    if (key == "address") section->address = value;
    if (key == "port") section->port = value;
    if (key == "connectiontype") section->type = value;
  }
  if (section) listings.push_back(ListingOf(*section));
  return listings;
}

std::vector<OfferedListing> ReadOtherBulletin(ByteSource source) {
  std::vector<OfferedListing> listings;
  BulletinReader reader(std::move(source));
  while (std::optional<FoundEntry> entry = reader.Next()) {
    listings.push_back({entry->listing, entry->torn ? "torn in the file" : ""});
  }
  return listings;
}

// Node 2's number is no part of the key: listings that differ only there count as the same.
ListingKey KeyOf(const BulletinListing& listing) {
  return {Lower(Trimmed(listing.boardName)), Lower(Trimmed(listing.phoneNode1))};
}

}  // namespace sgpt
