#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sgpt {

// Centres a text on 80 columns: (80 - length) / 2 blanks in front, a half
// rounded to the even neighbour; a text of 79 characters or more is returned
// unchanged.
std::string CentreText(std::string_view text);

// `count` copies of a code page 437 byte (a line-drawing character, say).
std::string Repeat(int count, uint8_t character);

// A whole number as its decimal digits, "-" in front when negative, no blank.
std::string NumberText(double number);

// A whole number as BASIC prints it: a blank where a minus sign would stand,
// then the digits (" 53", "-6").
std::string NumberItemText(int64_t number);

// Appends blanks up to `width`; never shortens.
std::string PadRight(std::string_view text, size_t width);

// Puts "," between groups of three digits, working on the characters:
// "2400" -> "2,400", "1200000" -> "1,200,000"; three characters or fewer stay.
std::string GroupThousands(std::string_view text);

// The largest magnitude ParseNumber returns.
inline constexpr double kParseNumberLimit = 1e300;

// The number a text begins with (leading blanks skipped, optional sign, digits,
// decimal point, exponent with E or D); 0 when it begins with none. Never
// fails: a value beyond kParseNumberLimit is clamped to it and one too small
// to represent gives 0, so the result is always finite. Callers that convert
// it to an integer type must still check the range first.
double ParseNumber(std::string_view text);

// Upper-cases the letters a to z only.
std::string UpperCase(std::string_view text);

}  // namespace sgpt
