#include "platform/linux/console/terminal_output_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/fake_clock.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_wait.h"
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
  // Writes until the terminal has no room left, and no more room comes for
  // a while: the kernel moves a terminal's bytes on in its own time, which
  // would count as the terminal taking them.
  void FillUp() {
    const UniqueFd own = OpenOwnTerminalDescription(pty_.slave);
    ASSERT_GE(own.get(), 0);
    const std::string piece(4096, 'x');
    for (int roomless = 0; roomless < 3;) {
      if (write(own.get(), piece.data(), piece.size()) > 0) {
        roomless = 0;
      } else {
        ++roomless;
        std::this_thread::sleep_for(10ms);
      }
    }
  }

  PseudoTerminalPair pty_;
  FakeClock clock_;
};

TEST_F(UnreadTerminal, ATerminalThatTakesNothingIsGivenUpAtTheLimitAndItsFlagsStay) {
  FakeClock clock;
  FakeWait wait;
  // The wait for room lets all the time it was given pass.
  wait.onWait = [&] { clock.Advance(wait.timeouts.back()); };
  TerminalOutput output(pty_.slave, clock, {nullptr, 10s, &wait});
  EXPECT_NE(output.descriptor(), pty_.slave);
  FillUp();
  const auto start = clock.Monotonic();
  EXPECT_EQ(output.Write("the next screen"), TerminalOutput::Result::kStalled);
  EXPECT_EQ(clock.Monotonic() - start, 10s);
  EXPECT_EQ(wait.output, output.descriptor());
  // The descriptor shared with the program's parent never turned
  // non-blocking.
  EXPECT_EQ(fcntl(pty_.slave, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(UnreadTerminal, AfterTheHostHungUpNothingIsWaitedFor) {
  FakeHangUp hangUp;
  hangUp.raised = true;
  TerminalOutput output(pty_.slave, clock_, {&hangUp});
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
  TerminalOutput output(pty_.slave, clock_, {&hangUp});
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
  FakeClock clock;
  FakeWait wait;
  // Reads what the terminal holds every nine seconds, just inside the limit.
  // The kernel moves bytes on inside the pair a moment after each read, so
  // the reader goes on until a pause brings nothing more: then the pair is
  // empty and the door's next write finds room. (A pseudo-terminal shows
  // POLLOUT only once it is nearly empty, so that is not waited for.)
  wait.onWait = [&] {
    for (int idle = 0; idle < 3;) {
      pollfd ready{pty_.master, POLLIN, 0};
      if (poll(&ready, 1, 5) != 1) {
        ++idle;
        continue;
      }
      char buffer[4096];
      const ssize_t got = read(pty_.master, buffer, sizeof buffer);
      if (got <= 0) break;
      received += static_cast<size_t>(got);
      idle = 0;
    }
    clock.Advance(9s);
  };
  TerminalOutput output(pty_.slave, clock, {nullptr, 10s, &wait});
  EXPECT_EQ(output.Write(bytes), TerminalOutput::Result::kWritten);
  for (pollfd ready{pty_.master, POLLIN, 0}; poll(&ready, 1, 0) == 1;) {
    char buffer[4096];
    const ssize_t got = read(pty_.master, buffer, sizeof buffer);
    if (got <= 0) break;
    received += static_cast<size_t>(got);
  }
  EXPECT_EQ(received, bytes.size());
}

}  // namespace
}  // namespace sgpt
