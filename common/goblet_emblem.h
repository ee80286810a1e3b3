#pragma once

#include <string_view>

namespace sgpt {

// The emblem of the door's title screen and the setup program's closing
// screen: a goblet twelve rows high, its bowl, stem and foot drawn in code
// page 437 blocks (DB full block, DC lower half, DF upper half). Each row:
// counted from the top of the drawing, the column of its first character,
// and its characters.
struct EmblemRow {
  int row;
  int column;
  std::string_view text;
};

inline constexpr EmblemRow kGobletEmblem[] = {
    {0, 33, "\xDB             \xDB"},
    {1, 33, "\xDB             \xDB"},
    {2, 34, "\xDB           \xDB"},
    {3, 35, "\xDB         \xDB"},
    {4, 36, "\xDB       \xDB"},
    {5, 37, "\xDB\xDC\xDC \xDC\xDC\xDB"},
    {6, 39, "\xDB \xDB"},
    {7, 39, "\xDB \xDB"},
    {8, 39, "\xDB \xDB"},
    {9, 37, "\xDC\xDF   \xDF\xDC"},
    {10, 35, "\xDC\xDF       \xDF\xDC"},
    {11, 34, "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF"},
};

}  // namespace sgpt
