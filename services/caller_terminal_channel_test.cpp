#include "services/caller_terminal_channel.h"

#include <gtest/gtest.h>

#include <chrono>

#include "testing/fake_clock.h"
#include "testing/fake_serial_line.h"

namespace sgpt {
namespace {

using Charset = CallerTerminal::Charset;

// The start of a character that the caller's next byte does not complete
// is the code page 437 character it is (a lone ├), once the rest of a
// character would have come.
TEST(CallerTerminalChannelTest, AStartOfACharacterLeftAloneIsTakenAsItIs) {
  using std::chrono::milliseconds;
  FakeSerialChannel line;
  FakeClock clock;
  CallerTerminalChannel channel(line, {"ansi-bbs", Charset::kCp437}, clock);
  channel.Open("COM1:");
  line.CallerTypes("\xC3");
  EXPECT_FALSE(channel.HasInput());
  clock.Advance(milliseconds(50));
  line.CallerTypes("\xA9");  // the rest comes in time: é
  ASSERT_TRUE(channel.HasInput());
  EXPECT_EQ(channel.ReadByte(), '\x82');
  line.CallerTypes("\xC3");
  EXPECT_FALSE(channel.HasInput());
  clock.Advance(CallerTerminalChannel::kCharacterGap - milliseconds(1));
  EXPECT_FALSE(channel.HasInput());
  clock.Advance(milliseconds(1));
  ASSERT_TRUE(channel.HasInput());
  EXPECT_EQ(channel.ReadByte(), '\xC3');
  EXPECT_FALSE(channel.HasInput());
}

}  // namespace
}  // namespace sgpt
