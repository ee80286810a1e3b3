#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "common/bulletin_entry.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// A listing of a two-node board named `name`, every field filled.
inline BulletinListing SampleListing(std::string name) {
  BulletinListing l;
  l.boardName = std::move(name);
  l.location = "Eastvale, ST";
  l.hours = "24 hours";
  l.phoneNode1 = "555-0100";
  l.phoneNode2 = "555-0101";
  l.sysopName = "Sam Sysop";
  l.comment1 = "Files and doors";
  l.comment2 = "Since 1989";
  l.software = "Wildcat";
  l.lowestBaud = "2,400";
  l.highestBaud = "19,200";
  return l;
}

// The entry the door appends for `listing`: the ANSI form when `ansi`.
inline std::string BulletinEntry(const BulletinListing& listing, bool ansi) {
  return RenderBulletinEntry(listing, ansi ? EntryForm::kAnsi : EntryForm::kPlain);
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
// fields without their trailing blanks (padding hides them).
inline BulletinListing ShownListing(const BulletinListing& listing) {
  auto trimmed = [](std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return std::string(text);
  };
  BulletinListing shown = listing;
  for (std::string* padded :
       {&shown.boardName, &shown.phoneNode1, &shown.location, &shown.phoneNode2,
        &shown.sysopName, &shown.software, &shown.hours}) {
    *padded = trimmed(*padded);
  }
  return shown;
}

}  // namespace sgpt
