#include "platform/pc/dos_files.h"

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
  size_t end = rest_.find_first_of("\r\n");
  if (end == std::string_view::npos && rest_.size() <= kMaxLineBytes) {
    std::string line(rest_);
    rest_ = {};
    return line;
  }
  if (end == std::string_view::npos || end > kMaxLineBytes) {
    std::string line(rest_.substr(0, kMaxLineBytes));
    rest_.remove_prefix(kMaxLineBytes);
    return line;
  }
  std::string line(rest_.substr(0, end));
  size_t skip = rest_.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  rest_.remove_prefix(end + skip);
  return line;
}

}  // namespace sgpt
