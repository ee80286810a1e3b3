/*
 * Turns the text of a listing's telephone field into a protocol, host and port, or refuses it.
 * AddressIn works from the outside in: it strips blanks, scheme, ssh user name and one closing
 * slash, splits off the port, and then checks what is left as a host. The helpers above it keep no
 * state and look at views into the caller's field; the host is copied only once every check has
 * passed. AddressOf runs the same parse over a listing's two node fields.
 */
#include "list/board_address.h"

#include <algorithm>
#include <cctype>

namespace sgpt {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The prefix must be given in lower case: only the text's side is folded, so a capital in the
// prefix would never match.
bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return a == std::tolower(static_cast<unsigned char>(b));
         });
}

bool IsIpv4(std::string_view host) {
  int parts = 0;
  while (true) {
    const size_t dot = host.find('.');
    const std::string_view part = host.substr(0, dot);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), IsDigit))
      return false;
    // At most three digits get this far, so stoi cannot overflow. Leading zeros pass: "010" counts
    // as 10.
    if (std::stoi(std::string(part)) > 255) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Dotted labels of letters, digits and hyphens (none at a label's ends),
// the last one holding a letter, as the top-level domains do; a single label
// only where a scheme says it is an address.
bool IsHostName(std::string_view host, bool schemeGiven) {
  if (host.empty() || host.size() > 253 ||
      (!schemeGiven && host.find('.') == std::string_view::npos))
    return false;
  std::string_view last;
  while (!host.empty()) {
    const size_t dot = host.find('.');
    const std::string_view label = host.substr(0, dot);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
      return false;
    if (!std::all_of(label.begin(), label.end(),
                     [](char c) { return IsLetter(c) || IsDigit(c) || c == '-'; }))
      return false;
    last = label;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
    // Refuses a closing dot. Without this the loop would end on the empty rest, and
    // "bbs.example.org." would pass on its last label "org".
    if (host.empty()) return false;
  }
  return std::any_of(last.begin(), last.end(), IsLetter);
}

bool IsIpv6(std::string_view host) {
  return host.find(':') != std::string_view::npos && host.size() <= 45 &&
         std::all_of(host.begin(), host.end(), [](char c) {
           return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
                  c == ':' || c == '.';
         });
}

std::optional<int> PortIn(std::string_view text) {
  // Five digits at most keep stoi within int; the range check then turns away values such as
  // 65536.
  if (text.empty() || text.size() > 5 || !std::all_of(text.begin(), text.end(), IsDigit))
    return std::nullopt;
  const int port = std::stoi(std::string(text));
  if (port < 1 || port > 65535) return std::nullopt;
  return port;
}

}  // namespace

std::optional<BoardAddress> AddressIn(std::string_view field) {
  std::string_view text = Trimmed(field);
  BoardAddress address;
  // Must be worked out before the scheme is cut off below, since the host check still needs it.
  const bool schemeGiven =
      StartsWithFolded(text, "telnet://") || StartsWithFolded(text, "ssh://");
  if (StartsWithFolded(text, "telnet://")) {
    text.remove_prefix(9);
  } else if (StartsWithFolded(text, "ssh://")) {
    text.remove_prefix(6);
    address.protocol = BoardAddress::Protocol::kSsh;
    address.port = 22;
    // A user name the SysOp gave callers to log in with.
    const size_t at = text.find('@');
    if (at != std::string_view::npos) text.remove_prefix(at + 1);
  }
  // Only one slash goes; in "bbs.example.org/web" it stays and the host check refuses it.
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  std::string_view host = text;
  std::optional<std::string_view> port;
  if (text.starts_with('[')) {
    const size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(1, close - 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
    if (!IsIpv6(host)) return std::nullopt;
  } else {
    // An IPv6 address without brackets fails here: "2001:db8::7" splits into host "2001:db8:" and
    // port "7", and no host check takes a colon.
    const size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
      host = text.substr(0, colon);
      port = text.substr(colon + 1);
    }
    if (!IsIpv4(host) && !IsHostName(host, schemeGiven)) return std::nullopt;
  }
  // A colon with nothing after it gives an empty port, not a missing one, so "bbs.example.org:" is
  // refused instead of getting the default.
  if (port) {
    const std::optional<int> number = PortIn(*port);
    if (!number) return std::nullopt;
    address.port = *number;
  }
  address.host = std::string(host);
  return address;
}

std::optional<BoardAddress> AddressOf(const BulletinListing& listing) {
  if (std::optional<BoardAddress> address = AddressIn(listing.phoneNode1)) return address;
  return AddressIn(listing.phoneNode2);
}

}  // namespace sgpt
