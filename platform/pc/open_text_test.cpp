/*
 * Checks ParsePortSettings from both sides: texts it must accept, compared setting by setting, and
 * texts it must refuse with error code 64. Both tests loop over a table, so a new case is one more
 * entry. The expectations do not stop the loop, and each failure names the text it came from.
 */
#include "platform/pc/open_text.h"

#include <gtest/gtest.h>

#include "testing/error_code_of.h"

namespace sgpt {
namespace {

TEST(PortSettings, ReadsPortSpeedAndLineSettings) {
  struct Case {
    const char* text;
    int port;
    std::optional<long> speed;
    std::optional<char> parity;
    std::optional<int> dataBits, stopBits;
  };
  // An expected std::nullopt means the text left that setting out, which differs from any value.
  // The lower-case "o" must come back as 'O', and "COM1:,,," shows that four empty fields are
  // accepted like none at all.
  const Case cases[] = {
      {"COM1:38400,N,8,1,CS,DS,CD", 1, 38400, 'N', 8, 1},
      {"COM2:2400,E,7,1,CS,DS,CD", 2, 2400, 'E', 7, 1},
      {"COM1:,N,8,1,CS,DS,CD", 1, std::nullopt, 'N', 8, 1},
      {"COM1:9600", 1, 9600, std::nullopt, std::nullopt, std::nullopt},
      {"COM2:", 2, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"COM1:115200,o,7,2,CS1000,DS0,CD0,RS", 1, 115200, 'O', 7, 2},
      // Seven digits of speed, five of a line-watch time.
      {"COM2:1000000,N,8,1,CS99999,DS12345,CD00000", 2, 1000000, 'N', 8, 1},
      {"COM1:,,,", 1, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const PortSettings open = ParsePortSettings(c.text);
    EXPECT_EQ(open.port, c.port);
    EXPECT_EQ(open.speed, c.speed);
    EXPECT_EQ(open.parity, c.parity);
    EXPECT_EQ(open.dataBits, c.dataBits);
    EXPECT_EQ(open.stopBits, c.stopBits);
  }
}

TEST(PortSettings, RefusesWhatNoPortHereCanDoAsABadName) {
  // Most entries break one rule each. The port name is matched by case, unlike parity, and needs
  // its colon. The twenty-digit speed must end as a bad name, not as an out-of-range exception
  // from the number conversion. "CS123456" is one digit past the five allowed for a time, and
  // "RS0" fails because RS takes none.
  for (const char* text : {"COM3:2400",
                           "COM0:",
                           "com1:2400",
                           "",
                           ",N,8,1,CS,DS,CD",
                           "COM1",
                           "COM1:14400",
                           "COM1:FAST",
                           "COM1:0",
                           "COM1: 2400",
                           "COM1:99999999999999999999",
                           "COM1:2400,X",
                           "COM1:2400,NE",
                           "COM1:2400,N,9",
                           "COM1:2400,N,4",
                           "COM1:2400,N,8,1.5",
                           "COM1:2400,N,8,3",
                           "COM1:2400,N,8,1,LF",
                           "COM1:2400,N,8,1,CS,",
                           "COM1:2400,N,8,1,CSX",
                           "COM1:2400,N,8,1,CS123456",
                           "COM1:2400,N,8,1,RS0"}) {
    EXPECT_EQ(ErrorCodeOf([&] { ParsePortSettings(text); }), 64) << text;
  }
}

}  // namespace
}  // namespace sgpt
