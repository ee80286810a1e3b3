#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bulletin_entry.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// A listing offered by another board's list, or why it cannot be taken.
struct OfferedListing {
  BulletinListing listing;
  // Empty when it can be added; else why not ("torn in the file", "an
  // RLogin entry").
  std::string unusable;
};

// Whether a file's first bytes are a SyncTERM dialing directory (an INI
// file of [Board name] sections) rather than a bulletin of the door.
bool IsDialingDirectory(std::string_view start);

// The listings of a SyncTERM dialing directory: each section a board
// named as the section (UTF-8 turned into code page 437, a character it
// has not becoming '?'), its address in node 1's phone field as the form
// asks for one today: "host" for telnet on port 23, "host:port" for
// another, "ssh://host[:port]" for SSH, the number itself for a modem
// entry; the rates "0" as the door writes rates left empty, the other
// fields empty. Other connection types are unusable.
std::vector<OfferedListing> ReadDialingDirectory(ByteSource source);

// The listings of another board's bulletin of this door, in either form; a
// torn entry is unusable.
std::vector<OfferedListing> ReadOtherBulletin(ByteSource source);

// What makes two listings the same listing: the board's name and its first
// address (node 1's field), blanks at their ends and letter case aside.
using ListingKey = std::pair<std::string, std::string>;
ListingKey KeyOf(const BulletinListing& listing);

}  // namespace sgpt
