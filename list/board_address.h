#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/bulletin_entry.h"

namespace sgpt {

// Where a board answers on the internet, as SysOps of today type it where
// the door asks for a node's telephone number: "bbs.example.org:2323",
// "telnet://bbs.example.org", "ssh://bbs.example.org:2222", an IPv4
// address or "[IPv6]" in place of the name.
struct BoardAddress {
  enum class Protocol { kTelnet, kSsh };
  Protocol protocol = Protocol::kTelnet;
  std::string host;  // a name or an address, without brackets
  int port = 23;

  bool operator==(const BoardAddress&) const = default;
};

// The address a field holds, or nothing for a telephone number or any other
// text. Without a scheme it is telnet; without a port, 23 for telnet and 22
// for SSH. A host is a name of dotted labels whose last one holds a letter,
// an IPv4 address, or an IPv6 address in brackets, so that no telephone
// number ("555.010.0100", "1-800-BBS-LINE") is taken for one.
std::optional<BoardAddress> AddressIn(std::string_view field);

// The first internet address of a listing: node 1's field, else node 2's.
std::optional<BoardAddress> AddressOf(const BulletinListing& listing);

}  // namespace sgpt
