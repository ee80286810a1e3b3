/*
 * Cuts lines off the front of a view that stops before the first Ctrl-Z; the view does not own its
 * bytes, so they must outlive the scanner.
 */
#include "platform/pc/dos_files.h"

#include <algorithm>

#include "platform/pc/dos_error.h"

namespace sgpt {

namespace {
constexpr char kEndOfFile = 26;  // Ctrl-Z
}  // namespace

LineScanner::LineScanner(std::string_view bytes)
    : rest_(bytes.substr(0, bytes.find(kEndOfFile))) {}

bool LineScanner::AtEnd() const { return rest_.empty(); }

std::string LineScanner::Next() {
  if (rest_.empty()) {
    throw DosError(error_code::kInputPastEnd, "input past end of file");
  }
  const size_t end = std::min(rest_.find_first_of("\r\n"), rest_.size());
  std::string line(rest_.substr(0, std::min(end, kMaxLineBytes)));
  if (end > kLongestSkippedLine) {
    rest_ = {};
  } else {
    // With "A\r\nB" end is 1 and skip is 2, which leaves "B".
    const size_t skip = rest_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
    rest_.remove_prefix(std::min(end + skip, rest_.size()));
  }
  return line;
}

}  // namespace sgpt
