/*
 * Turns an open text into PortSettings, or throws DosError through Refuse at the first part it
 * cannot accept. ParsePortSettings matches the port prefix, cuts the rest at commas and reads the
 * fields by position: speed, parity, data bits, stop bits, then options. An empty or absent
 * setting leaves its optional unset. Options are only checked; nothing of them reaches the result.
 */
#include "platform/pc/open_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

constexpr long kStandardRates[] = {50,      75,      110,     134,     150,     200,
                                   300,     600,     1200,    1800,    2400,    4800,
                                   9600,    19200,   38400,   57600,   115200,  230400,
                                   460800,  500000,  576000,  921600,  1000000, 1152000,
                                   1500000, 2000000, 2500000, 3000000, 3500000, 4000000};

[[noreturn]] void Refuse(std::string_view text, std::string_view why) {
  throw DosError(error_code::kBadFileName,
                 "cannot open \"" + std::string(text) + "\": " + std::string(why));
}

// Gives one field more than there are commas, so empty text yields one empty field and "CS,"
// yields "CS" and an empty one. The fields are views into the caller's text and must not outlive
// it.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

// True for empty text too, which lets a bare "CS" pass without a time.
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A line-watch option: CS, DS or CD with an optional time, or RS.
bool IsLineWatchOption(std::string_view field) {
  if (field.size() < 2) return false;
  const std::string name{Upper(field[0]), Upper(field[1])};
  const std::string_view time = field.substr(2);
  if (name == "RS") return time.empty();
  return (name == "CS" || name == "DS" || name == "CD") && time.size() <= 5 &&
         AllDigits(time);
}

}  // namespace

bool IsStandardRate(long rate) {
  return std::find(std::begin(kStandardRates), std::end(kStandardRates), rate) !=
         std::end(kStandardRates);
}

PortSettings ParsePortSettings(std::string_view text) {
  PortSettings open;
  if (text.starts_with("COM1:")) {
    open.port = 1;
  } else if (text.starts_with("COM2:")) {
    open.port = 2;
  } else {
    Refuse(text, "no such port");
  }
  const std::string_view rest = text.substr(5);
  if (rest.empty()) return open;
  const std::vector<std::string_view> fields = SplitAtCommas(rest);
  const auto field = [&](size_t i) { return i < fields.size() ? fields[i] : ""; };

  if (const std::string_view speed = field(0); !speed.empty()) {
    // The length and digit checks must come before std::stol, which throws its own exceptions on
    // text such as "FAST" or on twenty digits. Seven digits are enough for the largest rate,
    // 4000000.
    if (speed.size() > 7 || !AllDigits(speed) ||
        !IsStandardRate(std::stol(std::string(speed))))
      Refuse(text, "no such speed");
    open.speed = std::stol(std::string(speed));
  }
  if (const std::string_view parity = field(1); !parity.empty()) {
    // A field longer than one character becomes '?', which is not among the accepted letters, so
    // "NE" is refused.
    const char p = parity.size() == 1 ? Upper(parity[0]) : '?';
    if (std::string_view("NEOSM").find(p) == std::string_view::npos)
      Refuse(text, "no such parity");
    open.parity = p;
  }
  if (const std::string_view bits = field(2); !bits.empty()) {
    if (bits.size() != 1 || bits[0] < '5' || bits[0] > '8')
      Refuse(text, "no such data bits");
    open.dataBits = bits[0] - '0';
  }
  if (const std::string_view stop = field(3); !stop.empty()) {
    if (stop != "1" && stop != "2") Refuse(text, "no such stop bits");
    open.stopBits = stop[0] - '0';
  }
  // Unlike the four settings, an empty option is refused: a trailing comma after "CS" fails here.
  for (size_t i = 4; i < fields.size(); ++i) {
    if (!IsLineWatchOption(fields[i])) Refuse(text, "option not supported");
  }
  return open;
}

}  // namespace sgpt
