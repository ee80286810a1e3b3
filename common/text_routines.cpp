#include "common/text_routines.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

namespace sgpt {
namespace {

constexpr size_t kScreenWidth = 80;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number as BASIC reads it, before conversion.
struct NumberParts {
  bool negative = false;
  std::string digits;         // integer and fraction digits, without the point
  int64_t pointExponent = 0;  // minus the number of fraction digits
  int64_t exponent = 0;       // the written exponent, saturated
};

// Keeps a written exponent of any length from overflowing; far past this the
// value is zero or the limit anyway.
constexpr int64_t kExponentSaturation = 1'000'000;

size_t ReadExponent(std::string_view text, size_t pos, int64_t& exponent) {
  if (pos >= text.size()) return pos;
  char marker = text[pos];
  if (marker != 'E' && marker != 'e' && marker != 'D' && marker != 'd') return pos;
  size_t at = pos + 1;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  if (at >= text.size() || !IsDigit(text[at])) return pos;
  int64_t value = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    if (value < kExponentSaturation) value = value * 10 + (text[at] - '0');
  }
  exponent = negative ? -value : value;
  return at;
}

// False when the text does not begin with a number.
bool SplitNumber(std::string_view text, NumberParts& parts) {
  size_t pos = text.find_first_not_of(' ');
  if (pos == std::string_view::npos) return false;
  if (text[pos] == '+' || text[pos] == '-') {
    parts.negative = text[pos] == '-';
    ++pos;
  }
  bool anyDigit = false;
  for (; pos < text.size() && IsDigit(text[pos]); ++pos) {
    parts.digits += text[pos];
    anyDigit = true;
  }
  if (pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && IsDigit(text[pos]); ++pos) {
      parts.digits += text[pos];
      --parts.pointExponent;
      anyDigit = true;
    }
  }
  if (!anyDigit) return false;
  ReadExponent(text, pos, parts.exponent);
  return true;
}

}  // namespace

std::string CentreText(std::string_view text) {
  if (text.size() >= kScreenWidth - 1) return std::string(text);
  size_t room = kScreenWidth - text.size();
  size_t blanks = room / 2;
  // An odd room leaves a half; it goes to the even neighbour.
  if (room % 2 == 1 && blanks % 2 == 1) ++blanks;
  return std::string(blanks, ' ') + std::string(text);
}

std::string NumberText(double number) {
  // Whole numbers well inside the range of int64_t print through it; others
  // take the shortest exact form in plain decimal, never an exponent, so
  // that a whole number of any size is its digits.
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e18) {
    return std::to_string(static_cast<int64_t>(number));
  }
  char buffer[400];  // the longest fixed form of a double takes 327
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

std::string NumberItemText(int64_t number) {
  // Written in place: the status bar's figure is made for every line shown.
  char text[24];
  text[0] = number < 0 ? '-' : ' ';
  const char* end =
      std::to_chars(text + 1, std::end(text), number < 0 ? -number : number).ptr;
  return std::string(text, static_cast<size_t>(end - text));
}

std::string PadRight(std::string_view text, size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

std::string GroupThousands(std::string_view text) {
  std::string grouped(text);
  if (grouped.size() <= 3) return grouped;
  // Each insertion point lies three places left of the previous one, and the
  // loop goes on only while the part before the first comma is longer than
  // three, so the point never leaves the text.
  size_t k = 0;
  while (true) {
    grouped.insert(grouped.size() - (k + 3), 1, ',');
    if (grouped.find(',') <= 3) break;
    k += 4;
  }
  return grouped;
}

double ParseNumber(std::string_view text) {
  NumberParts parts;
  if (!SplitNumber(text, parts)) return 0.0;
  size_t firstNonZero = parts.digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) return 0.0;

  // Decimal magnitude of the leading digit decides overflow and underflow
  // before any conversion is attempted.
  int64_t significant = static_cast<int64_t>(parts.digits.size() - firstNonZero);
  int64_t exponent = parts.pointExponent + parts.exponent;
  int64_t magnitude = significant + exponent - 1;
  double value;
  if (magnitude > 300) {
    value = kParseNumberLimit;
  } else if (magnitude < -400) {
    value = 0.0;
  } else {
    std::string normal =
        parts.digits.substr(firstNonZero) + "e" + std::to_string(exponent);
    auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec != std::errc()) value = 0.0;  // only underflow is left
    if (value > kParseNumberLimit) value = kParseNumberLimit;
  }
  return parts.negative && value != 0.0 ? -value : value;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

std::string Repeat(int count, uint8_t character) {
  return std::string(static_cast<size_t>(count), static_cast<char>(character));
}

}  // namespace sgpt
