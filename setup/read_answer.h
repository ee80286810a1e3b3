#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace sgpt {

// The longest line ReadAnswer takes; further characters are refused.
inline constexpr size_t kMaxAnswerLength = 255;

// Takes a typed line as one item, the way the setup dialogue reads every answer:
// leading spaces, tabs and line feeds are skipped; an item that starts with a
// double quote runs to the next double quote (or the end of the line), the
// quotes not kept, and may be followed by blanks only; any other item runs to
// the first comma or the end of the line, its trailing spaces removed.
// Nothing when something is left after the item (a comma outside quotes, text
// after a closing quote): the SysOp is asked to type the line again.
//
// So an answer holds a comma, or starts or ends with blanks, only when it was
// typed within double quotes.
std::optional<std::string> ParseAnswerItem(std::string_view line);

}  // namespace sgpt
