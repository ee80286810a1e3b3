#include "platform/linux/console/terminal_output_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/fake_hang_up.h"
#include "testing/pseudo_terminal.h"

namespace sgpt {
namespace {

using namespace std::chrono_literals;

// A terminal whose reading side the test holds: nothing is read from it
// unless the test reads.
class UnreadTerminal : public testing::Test {
 protected:
  // Far more than a terminal's buffer holds.
  static std::string Screenfuls() { return std::string(1 << 20, 'x'); }

  PseudoTerminalPair pty_;
};

TEST_F(UnreadTerminal, ATerminalThatTakesNothingIsGivenUpAndItsFlagsStay) {
  TerminalOutput output(pty_.slave, nullptr, 200ms);
  EXPECT_NE(output.descriptor(), pty_.slave);
  EXPECT_EQ(output.Write(Screenfuls()), TerminalOutput::Result::kStalled);
  // The descriptor shared with the program's parent never turned
  // non-blocking.
  EXPECT_EQ(fcntl(pty_.slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(UnreadTerminal, AfterTheHostHungUpNothingIsWaitedFor) {
  FakeHangUp hangUp;
  hangUp.raised = true;
  TerminalOutput output(pty_.slave, &hangUp, std::chrono::milliseconds::max());
  EXPECT_EQ(output.Write(Screenfuls()), TerminalOutput::Result::kStalled);
}

TEST_F(UnreadTerminal, AHangUpEndsTheWaitForRoom) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  FakeHangUp hangUp;
  hangUp.descriptor = pipeEnds[0];
  std::thread host([&] {
    std::this_thread::sleep_for(100ms);
    hangUp.raised = true;
    EXPECT_EQ(write(pipeEnds[1], "!", 1), 1);
  });
  TerminalOutput output(pty_.slave, &hangUp, std::chrono::milliseconds::max());
  EXPECT_EQ(output.Write(Screenfuls()), TerminalOutput::Result::kStalled);
  host.join();
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// A slow terminal is waited for as long as it goes on taking bytes: the
// limit counts from the last byte taken, not from the start of the write.
TEST_F(UnreadTerminal, ASlowReaderGetsEverything) {
  const std::string bytes = Screenfuls();
  size_t received = 0;
  std::thread reader([&] {
    char buffer[4096];
    // Reads until a second passes without a byte, should the write give up.
    pollfd ready{pty_.master, POLLIN, 0};
    while (received < bytes.size() && poll(&ready, 1, 1000) == 1) {
      std::this_thread::sleep_for(2ms);
      ssize_t got = read(pty_.master, buffer, sizeof buffer);
      if (got <= 0) return;
      received += static_cast<size_t>(got);
    }
  });
  TerminalOutput output(pty_.slave, nullptr, 200ms);
  EXPECT_EQ(output.Write(bytes), TerminalOutput::Result::kWritten);
  reader.join();
  EXPECT_EQ(received, bytes.size());
}

}  // namespace
}  // namespace sgpt
