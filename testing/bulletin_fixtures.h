#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/text_routines.h"
#include "door/session.h"
#include "list/bulletin_reader.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// A listing of a two-node board named `name`, every field filled.
inline ListingRecord SampleListing(std::string name) {
  ListingRecord l;
  l.boardName = std::move(name);
  l.nodeCount = 2;
  l.location = "Eastvale, ST";
  l.hours = "24 hours";
  l.phoneNode1 = "555-0100";
  l.phoneNode2 = "555-0101";
  l.sysopName = "Sam Sysop";
  l.comment1 = "Files and doors";
  l.comment2 = "Since 1989";
  l.software = "Wildcat";
  l.lowestBaud = 2400;
  l.highestBaud = 19200;
  return l;
}

// The bytes with LF line ends, as a file transfer leaves a CR LF file.
inline std::string LfOnly(std::string_view bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
      out += bytes[i];
  }
  return out;
}

// Serves `bytes` (which must outlive the source) `piece` bytes at most at a
// time, so that lines fall across reads.
inline ByteSource BytesIn(std::string_view bytes, size_t piece = SIZE_MAX) {
  auto at = std::make_shared<size_t>(0);
  return [bytes, at, piece](std::span<char> buffer) {
    const size_t n = std::min({piece, buffer.size(), bytes.size() - *at});
    std::memcpy(buffer.data(), bytes.data() + *at, n);
    *at += n;
    return n;
  };
}

// What a bulletin entry of `listing` shows when it is read back: the padded
// fields without their trailing blanks (padding hides them), the rates as
// the door writes them.
inline BulletinListing ShownListing(const ListingRecord& listing) {
  auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
  };
  BulletinListing shown;
  shown.boardName = trimmed(listing.boardName);
  shown.phoneNode1 = trimmed(listing.phoneNode1);
  shown.location = trimmed(listing.location);
  shown.phoneNode2 = trimmed(listing.phoneNode2);
  shown.sysopName = trimmed(listing.sysopName);
  shown.software = trimmed(listing.software);
  shown.hours = trimmed(listing.hours);
  shown.lowestBaud = GroupThousands(NumberText(listing.lowestBaud));
  shown.highestBaud = GroupThousands(NumberText(listing.highestBaud));
  shown.comment1 = listing.comment1;
  shown.comment2 = listing.comment2;
  return shown;
}

}  // namespace sgpt
