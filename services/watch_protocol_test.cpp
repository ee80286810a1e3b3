/*
 * Checks the watch messages by sending them through writer and reader and comparing the ends, then
 * by feeding the readers damaged packets that they must refuse. BusyScreen and ScreenOf build
 * screens to send, and ExpectSameScreen compares two of them cell by cell. The rest covers the
 * listing, the idle time and the version in the openings, partly with literal strings that pin the
 * format on the wire.
 */
#include "services/watch_protocol.h"

#include <gtest/gtest.h>

#include <string>

namespace sgpt::watch {
namespace {

// A screen with every byte, colour pair and blink somewhere on it, a
// status bar's colours at the bottom and the cursor hidden mid-screen.
TextScreen BusyScreen() {
  TextScreen screen;
  screen.SetWindow(1, TextScreen::kRows);
  for (int i = 0; i < TextScreen::kRows * TextScreen::kColumns; ++i) {
    const int row = i / TextScreen::kColumns + 1;
    const int column = i % TextScreen::kColumns + 1;
    // Placed anew for each byte, because the screen acts on some of them instead of storing them
    // and the next cell must still land where i says.
    screen.MoveTo(row, column);
    // The foreground runs through 0 to 31, where 16 and up means blinking, and the background
    // steps once per 32 cells, so the pairs repeat after 512 cells.
    screen.SetColour(i % 32, (i / 32) % 16);
    const char byte = static_cast<char>(i % 256);
    screen.Write(std::string_view(&byte, 1));
  }
  screen.MoveTo(17, 42);
  screen.SetCursorVisible(false);
  return screen;
}

void ExpectSameScreen(const TextScreen& got, const TextScreen& want) {
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      // An ASSERT ends this helper at the first differing cell, so one shifted row does not print
      // a failure for each cell after it.
      ASSERT_EQ(got.At(row, column), want.At(row, column))
          << "row " << row << ", column " << column;
    }
  }
  EXPECT_EQ(got.row(), want.row());
  EXPECT_EQ(got.column(), want.column());
  EXPECT_EQ(got.cursorVisible(), want.cursorVisible());
}

TEST(WatchProtocolTest, AScreenArrivesCellForCell) {
  const TextScreen sent = BusyScreen();
  const std::string message = ScreenMessage(sent);
  EXPECT_LE(message.size(), kLongestMessage);
  TextScreen received;
  ASSERT_TRUE(LoadScreen(message, received));
  ExpectSameScreen(received, sent);
}

TEST(WatchProtocolTest, APacketThatIsNoWholeScreenChangesNothing) {
  const std::string good = ScreenMessage(BusyScreen());
  std::string noCursorRow = good;
  noCursorRow[1] = 0;
  std::string pastLastColumn = good;
  // One past the last of the 80 columns; rows and columns count from 1, which makes the 0 above
  // invalid too.
  pastLastColumn[2] = 81;
  const struct {
    const char* what;
    std::string message;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 1)},
      {"one byte too many", good + "x"},
      {"another kind", KeyMessage(PcKey{'a', 0, 0})},
      {"cursor on row 0", noCursorRow},
      {"cursor past column 80", pastLastColumn},
  };
  for (const auto& c : cases) {
    TextScreen screen;
    // Text that a reader writing before it had checked everything would overwrite.
    screen.Write("kept");
    EXPECT_FALSE(LoadScreen(c.message, screen)) << c.what;
    EXPECT_EQ(screen.RowText(1).substr(0, 4), "kept") << c.what;
  }
}

// Every cell of the screen holding `byte`.
TextScreen ScreenOf(char byte) {
  TextScreen screen;
  screen.SetWindow(1, TextScreen::kRows);
  screen.Write(std::string(TextScreen::kRows * TextScreen::kColumns, byte));
  return screen;
}

TEST(WatchProtocolTest, AScreenByteTheModelActsOnArrivesAsABlank) {
  // A cell never holds one; a peer's packet that says so must not scroll,
  // clear or move anything on the watcher's screen, nor leave the cell as
  // it was.
  const size_t lastCell = ScreenMessage(TextScreen()).size() - 3;
  for (char control : {'\a', '\n', '\f', '\r', '\x1C', '\x1D'}) {
    std::string message = ScreenMessage(ScreenOf('x'));
    // The character byte of the bottom right cell, three bytes from the end. A line feed acted on
    // in the last row would scroll the rows of x.
    message[lastCell] = control;
    TextScreen screen = ScreenOf('k');
    ASSERT_TRUE(LoadScreen(message, screen));
    EXPECT_EQ(screen.At(TextScreen::kRows, TextScreen::kColumns).character, ' ')
        << int{control};
    for (int row = 1; row <= TextScreen::kRows; ++row) {
      const std::string_view text = screen.RowText(row);
      // Only 79 columns, since the last row ends in the blank.
      EXPECT_EQ(text.substr(0, 79), std::string(79, 'x'))
          << int{control} << " row " << row;
    }
  }
}

TEST(WatchProtocolTest, KeysAndFactsGoThereAndBack) {
  // Bytes of 0x80 and more check that nothing is lost on the way through char, which may be
  // signed.
  for (const PcKey& key : {PcKey{'a', 0, 0}, PcKey{0, 0x20, 0x08}, PcKey{0, 0x48, 0xA0},
                           PcKey{0xFF, 0xFF, 0xFF}}) {
    EXPECT_EQ(KeyOf(KeyMessage(key)), key);
  }
  const VisitFacts facts[] = {
      {3, 4711, "Jane Caller", 57, "telnet", 12, "VT, UTF-8, measured"},
      {std::nullopt, 1, "", -5, "standard I/O", 0, ""},
  };
  // The second set has no node, an empty name and negative minutes, each of which must come back
  // as it went.
  for (const VisitFacts& sent : facts) EXPECT_EQ(FactsOf(FactsMessage(sent)), sent);
  EXPECT_EQ(ShellDoneOf(ShellDoneMessage(true)), true);
  EXPECT_EQ(ShellDoneOf(ShellDoneMessage(false)), false);
  EXPECT_EQ(TextOf(Kind::kEnd, TextMessage(Kind::kEnd, "sgpt: carrier lost")),
            "sgpt: carrier lost");
}

TEST(WatchProtocolTest, MalformedMessagesAreRefused) {
  const std::string facts = FactsMessage({3, 4711, "Jane", 57, "telnet", 12});
  // The terminal is left out, so the message ends in its two zero length bytes; cutting one leaves
  // half a length, which Field refuses. Cutting both would pass as facts without a terminal.
  EXPECT_FALSE(FactsOf(facts.substr(0, facts.size() - 1)));
  EXPECT_FALSE(FactsOf(facts + "x"));
  EXPECT_FALSE(FactsOf(std::string("I\0\x01x", 4)));  // a node that is no number
  EXPECT_FALSE(KeyOf("K\x01"));
  // Four bytes like a key, but of another kind.
  EXPECT_FALSE(KeyOf(std::string("D\x01\x02\x03")));
  EXPECT_FALSE(ShellDoneOf("D"));
  EXPECT_FALSE(TextOf(Kind::kEnd, "Sx"));
  EXPECT_FALSE(KindOf("Z"));
  EXPECT_FALSE(KindOf(""));
}

TEST(WatchProtocolTest, TheListingShowsNoByteOfADropFileAsAControl) {
  const std::string line = ListingLine({2, 4733,
                                        "Bob\x1B[2J\x07\x9B"
                                        "Ross",
                                        21, "standard I/O", 160},
                                       2);
  for (char byte : line) {
    EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << int{byte};
  }
  // Node, pid and watch number padded to 5, 8 and 8, each with a blank after: 24 characters before
  // the name.
  EXPECT_EQ(line.substr(0, 24), "2     4733     2        ");
  EXPECT_NE(line.find("standard I/O"), std::string::npos);
  // 160 seconds are 2:40; with no terminal the line must end there, without padding.
  EXPECT_TRUE(line.ends_with(" 2:40")) << line;
  // What the door decided of the caller's terminal closes the line.
  EXPECT_TRUE(ListingLine({2, 4733, "Bob", 21, "telnet", 160, "VT, ASCII, measured"}, 2)
                  .ends_with(" 2:40     VT, ASCII, measured"));
}

TEST(WatchProtocolTest, IdleTimeInMinutesOrHours) {
  const struct {
    int64_t seconds;
    const char* text;
  } cases[] = {{0, "0:00"},       {65, "1:05"},        {3599, "59:59"},
               {3600, "1:00:00"}, {43261, "12:01:01"}, {-3, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(IdleText(c.seconds), c.text) << c.seconds;
}

TEST(WatchProtocolTest, TheOpeningsCarryTheVersion) {
  // The literals hold version 2 and must be raised along with kProtocolVersion.
  EXPECT_EQ(Opening(Kind::kAttach), "A2");
  EXPECT_EQ(Opening(Kind::kList), "L2");
  EXPECT_EQ(VersionMessage(), "V2");
  const struct {
    std::string message;
    std::optional<int> version;
  } cases[] = {
      {"A2", 2},
      {"L2", 2},
      {"V2", 2},
      {"A", kUnversioned},
      {"L", kUnversioned},
      {"A17", 17},
      {"V", std::nullopt},
      {"A0", std::nullopt},
      {"A02", std::nullopt},
      {"A2x", std::nullopt},
      {"A-1", std::nullopt},
      {"K2", std::nullopt},
      {"A99999999999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(VersionOf(c.message), c.version) << c.message;
  EXPECT_EQ(VersionRefusal(2, 1),
            "sgpt: watch protocol version mismatch (door 2, watcher 1): watch the door "
            "with the sgpt it runs");
}

}  // namespace
}  // namespace sgpt::watch
