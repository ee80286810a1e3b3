/*
 * Turns what a door and its watcher tell each other into byte strings and back: keys, the visit's
 * facts, the whole screen, short texts and the version. Each message starts with one kind byte,
 * and its reader gives nothing (or false) for a packet that does not fit. Facts travel as
 * length-prefixed fields in a fixed order, the screen as a short header and three bytes a cell, so
 * the writer and the reader of a pair must change together. The last functions format the listing
 * and pass its texts through PlainText first.
 */
#include "services/watch_protocol.h"

#include <charconv>
#include <cstdio>

#include "platform/term/code_page_437.h"

namespace sgpt::watch {
namespace {

// A cell travels as its character, one byte with both colours, and a blink flag of '1' or '0'.
constexpr size_t kCellBytes = 3;
constexpr size_t kScreenHeader = 4;  // kind, row, column, cursor shown
constexpr size_t kScreenBytes =
    kScreenHeader + kCellBytes * TextScreen::kRows * TextScreen::kColumns;
// One byte of the largest message goes to the kind, which leaves 8191 for text.
constexpr size_t kLongestText = kLongestMessage - 1;
// A key's character, scan code and shift state.
constexpr size_t kKeyBytes = 4;
// The longest caller's name and channel the facts carry.
constexpr size_t kLongestName = 255;
// FactsMessage cuts to these lengths and FactsOf refuses anything longer, so both ends must agree
// on them.
constexpr size_t kLongestChannel = 32;
constexpr size_t kLongestTerminal = 64;

// Bytes the text screen acts on instead of storing them; a cell never holds
// one, so a packet that has one stands a blank there.
bool IsScreenControl(uint8_t byte) {
  return byte == 7 || byte == 10 || byte == 12 || byte == 13 || byte == 28 || byte == 29;
}

// The facts' fields, each as two bytes of length and the bytes.
void PutField(std::string& out, std::string_view text) {
  // Two bytes of length reach no further than 65535, so longer text is cut there; a text of 300
  // bytes gets the prefix 0x01 0x2C.
  const size_t size = std::min<size_t>(text.size(), 0xFFFF);
  out += static_cast<char>(size >> 8);
  out += static_cast<char>(size & 0xFF);
  out.append(text.substr(0, size));
}

void PutNumber(std::string& out, int64_t number) {
  PutField(out, std::to_string(number));
}

// Walks the fields PutField wrote, front to back. It holds only a view, so the message must
// outlive the reader and the fields it hands out.
class FieldReader {
 public:
  explicit FieldReader(std::string_view rest) : rest_(rest) {}
  std::optional<std::string_view> Field() {
    if (rest_.size() < 2) return std::nullopt;
    const size_t size =
        static_cast<uint8_t>(rest_[0]) << 8 | static_cast<uint8_t>(rest_[1]);
    if (rest_.size() < 2 + size) return std::nullopt;
    std::string_view field = rest_.substr(2, size);
    rest_.remove_prefix(2 + size);
    return field;
  }
  std::optional<int64_t> Number() {
    std::optional<std::string_view> field = Field();
    if (!field || field->empty()) return std::nullopt;
    int64_t number = 0;
    const auto [end, error] =
        std::from_chars(field->data(), field->data() + field->size(), number);
    // The digits must fill the field: "12x" stops from_chars early and is refused, as is a number
    // too large for int64_t.
    if (error != std::errc() || end != field->data() + field->size()) return std::nullopt;
    return number;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

std::string PlainText(std::string_view text) {
  std::string plain;
  for (char byte : text) plain += Cp437ToAscii(static_cast<uint8_t>(byte));
  return plain;
}

}  // namespace

std::optional<Kind> KindOf(std::string_view message) {
  if (message.empty()) return std::nullopt;
  // A byte outside the list falls through to the end and gives nothing. A new kind must be added
  // here too, or every reader refuses its messages.
  switch (static_cast<Kind>(message[0])) {
    case Kind::kList:
    case Kind::kAttach:
    case Kind::kKey:
    case Kind::kShellDone:
    case Kind::kFacts:
    case Kind::kScreen:
    case Kind::kShell:
    case Kind::kEnd:
    case Kind::kVersion:
      return static_cast<Kind>(message[0]);
  }
  return std::nullopt;
}

std::string Request(Kind kind) { return std::string(1, static_cast<char>(kind)); }

std::string Opening(Kind kind) {
  return static_cast<char>(kind) + std::to_string(kProtocolVersion);
}

std::optional<int> VersionOf(std::string_view message) {
  const std::optional<Kind> kind = KindOf(message);
  // An empty optional differs from every kind, so an unknown or empty message leaves here as well;
  // substr(1) below then has a first byte to skip.
  if (kind != Kind::kList && kind != Kind::kAttach && kind != Kind::kVersion)
    return std::nullopt;
  const std::string_view digits = message.substr(1);
  if (digits.empty()) {
    if (kind == Kind::kVersion) return std::nullopt;
    return kUnversioned;
  }
  int version = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), version);
  // from_chars alone would take "-1" and read "02" as 2; the last two tests refuse both, so a
  // version has one spelling only.
  if (error != std::errc() || end != digits.data() + digits.size() || version < 1 ||
      digits[0] == '0') {
    return std::nullopt;
  }
  return version;
}

std::string VersionMessage() { return Opening(Kind::kVersion); }

std::string VersionRefusal(int doorVersion, int watcherVersion) {
  return "sgpt: watch protocol version mismatch (door " + std::to_string(doorVersion) +
         ", watcher " + std::to_string(watcherVersion) +
         "): watch the door with the sgpt it runs";
}

std::string KeyMessage(const PcKey& key) {
  // The braces build exactly four bytes, so a zero character or scan code is kept and does not end
  // the string.
  return {static_cast<char>(Kind::kKey), static_cast<char>(key.character),
          static_cast<char>(key.scan), static_cast<char>(key.shift)};
}

std::optional<PcKey> KeyOf(std::string_view message) {
  if (message.size() != kKeyBytes || KindOf(message) != Kind::kKey) return std::nullopt;
  return PcKey{static_cast<uint8_t>(message[1]), static_cast<uint8_t>(message[2]),
               static_cast<uint8_t>(message[3])};
}

std::string ShellDoneMessage(bool ran) {
  return {static_cast<char>(Kind::kShellDone), ran ? '1' : '0'};
}

std::optional<bool> ShellDoneOf(std::string_view message) {
  if (message.size() != 2 || KindOf(message) != Kind::kShellDone) return std::nullopt;
  return message[1] == '1';
}

std::string TextMessage(Kind kind, std::string_view text) {
  return static_cast<char>(kind) + std::string(text.substr(0, kLongestText));
}

std::optional<std::string> TextOf(Kind kind, std::string_view message) {
  if (KindOf(message) != kind) return std::nullopt;
  return std::string(message.substr(1));
}

std::string FactsMessage(const VisitFacts& facts) {
  std::string out(1, static_cast<char>(Kind::kFacts));
  // An empty field stands for no node. The order of the fields from here on is the order in which
  // FactsOf reads them.
  PutField(out, facts.node ? std::to_string(*facts.node) : "");
  PutNumber(out, facts.pid);
  PutField(out, facts.callerName.substr(0, kLongestName));
  PutNumber(out, facts.minutesLeft);
  PutField(out, facts.channel.substr(0, kLongestChannel));
  PutNumber(out, facts.idleSeconds);
  PutField(out, facts.terminal.substr(0, kLongestTerminal));
  return out;
}

std::optional<VisitFacts> FactsOf(std::string_view message) {
  if (KindOf(message) != Kind::kFacts) return std::nullopt;
  FieldReader reader(message.substr(1));
  VisitFacts facts;
  std::optional<std::string_view> node = reader.Field();
  if (!node) return std::nullopt;
  if (!node->empty()) {
    int number = 0;
    const auto [end, error] =
        std::from_chars(node->data(), node->data() + node->size(), number);
    if (error != std::errc() || end != node->data() + node->size()) return std::nullopt;
    facts.node = number;
  }
  // The reads run on after a failure, since a missing field only gives nothing; one test below
  // then judges them all before they are stored.
  const std::optional<int64_t> pid = reader.Number();
  const std::optional<std::string_view> name = reader.Field();
  const std::optional<int64_t> minutes = reader.Number();
  const std::optional<std::string_view> channel = reader.Field();
  const std::optional<int64_t> idle = reader.Number();
  // The caller's terminal came later to the facts: a door from before
  // tells none.
  const std::optional<std::string_view> terminal =
      reader.AtEnd() ? std::optional<std::string_view>("") : reader.Field();
  if (!pid || !name || !minutes || !channel || !idle || !terminal || !reader.AtEnd() ||
      name->size() > kLongestName || channel->size() > kLongestChannel ||
      terminal->size() > kLongestTerminal) {
    return std::nullopt;
  }
  facts.pid = *pid;
  facts.callerName = *name;
  facts.minutesLeft = *minutes;
  facts.channel = *channel;
  facts.idleSeconds = *idle;
  facts.terminal = *terminal;
  return facts;
}

std::string ScreenMessage(const TextScreen& screen) {
  std::string out;
  out.reserve(kScreenBytes);
  out += static_cast<char>(Kind::kScreen);
  out += static_cast<char>(screen.row());
  out += static_cast<char>(screen.column());
  out += screen.cursorVisible() ? '1' : '0';
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (const TextScreen::Cell& cell : screen.RowCells(row)) {
      out += static_cast<char>(cell.character);
      // Foreground in the low four bits, background in the high four: 12 on 1 gives 0x1C. Blink
      // has no bit left and gets its own byte.
      out += static_cast<char>(cell.foreground | cell.background << 4);
      out += cell.blink ? '1' : '0';
    }
  }
  return out;
}

bool LoadScreen(std::string_view message, TextScreen& screen) {
  if (message.size() != kScreenBytes || KindOf(message) != Kind::kScreen) return false;
  const int cursorRow = static_cast<uint8_t>(message[1]);
  const int cursorColumn = static_cast<uint8_t>(message[2]);
  if (cursorRow < 1 || cursorRow > TextScreen::kRows || cursorColumn < 1 ||
      cursorColumn > TextScreen::kColumns) {
    return false;
  }
  // Opens the window to all rows, as the cells cover the whole screen and not just an earlier
  // band.
  screen.SetWindow(1, TextScreen::kRows);
  const char* cell = message.data() + kScreenHeader;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column, cell += kCellBytes) {
      const auto character = static_cast<uint8_t>(cell[0]);
      const auto colours = static_cast<uint8_t>(cell[1]);
      // SetColour takes blink as 16 on top of the foreground: a blinking 12 goes in as 28.
      const int blink = cell[2] == '1' ? 16 : 0;
      screen.MoveTo(row, column);
      screen.SetColour((colours & 15) + blink, colours >> 4);
      const char stored = IsScreenControl(character) ? ' ' : static_cast<char>(character);
      screen.Write(std::string_view(&stored, 1));
    }
  }
  // Only now, since writing the cells moved the cursor about.
  screen.MoveTo(cursorRow, cursorColumn);
  screen.SetCursorVisible(message[3] == '1');
  return true;
}

std::string ListingHeading() {
  return "NODE  PID      WATCH    CALLER                     LEFT  CHANNEL       IDLE    "
         " "
         "TERMINAL";
}

std::string ListingLine(const VisitFacts& facts, long watchNumber) {
  char line[180];
  // The widths follow the columns of ListingHeading: PID starts at offset 6, CALLER at 24,
  // TERMINAL at 80. The name is cut to 26 characters and the channel to 13 after PlainText;
  // snprintf cuts the line as a whole to 179.
  std::snprintf(
      line, sizeof line, "%-5s %-8lld %-8ld %-26.26s %4lld  %-13.13s %-8s %s",
      facts.node ? std::to_string(*facts.node).c_str() : "-",
      static_cast<long long>(facts.pid), watchNumber, PlainText(facts.callerName).c_str(),
      static_cast<long long>(facts.minutesLeft), PlainText(facts.channel).c_str(),
      IdleText(facts.idleSeconds).c_str(), PlainText(facts.terminal).c_str());
  std::string text = line;
  while (text.ends_with(' ')) text.pop_back();
  return text;
}

std::string IdleText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  // 43261 seconds are 12 hours, 721 % 60 = 1 minute and 1 second: "12:01:01". Below an hour the
  // minutes are not padded, as in "1:05".
  if (seconds >= 3600) {
    std::snprintf(
        text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
        static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace sgpt::watch
