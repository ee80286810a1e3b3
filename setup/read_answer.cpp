/*
 * Turns a typed line into one answer or refuses it: leading filler is dropped, then the first
 * character left picks the quoted or the plain rule.
 */
#include "setup/read_answer.h"

namespace sgpt {
namespace {

bool IsLeadingFiller(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::optional<std::string> QuotedItem(std::string_view rest) {
  size_t close = rest.find('"');
  if (close == std::string_view::npos) return std::string(rest);
  for (char c : rest.substr(close + 1)) {
    if (!IsBlank(c)) return std::nullopt;
  }
  return std::string(rest.substr(0, close));
}

std::optional<std::string> PlainItem(std::string_view rest) {
  // The search ignores quotes, so `Owl "a,b"` is refused although its comma stands between them.
  if (rest.find(',') != std::string_view::npos) return std::nullopt;
  // A trailing tab stays: `2` followed by a tab is returned with the tab.
  size_t end = rest.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? "" : rest.substr(0, end + 1));
}

}  // namespace

std::optional<std::string> ParseAnswerItem(std::string_view line) {
  size_t start = 0;
  while (start < line.size() && IsLeadingFiller(line[start])) ++start;
  std::string_view rest = line.substr(start);
  if (!rest.empty() && rest.front() == '"') return QuotedItem(rest.substr(1));
  return PlainItem(rest);
}

}  // namespace sgpt
