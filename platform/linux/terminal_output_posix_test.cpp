#include "platform/linux/terminal_output_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "testing/fake_hang_up.h"

namespace sgpt {
namespace {

using namespace std::chrono_literals;

// A terminal whose reading side the test holds: nothing is read from it
// unless the test reads.
class UnreadTerminal : public testing::Test {
 protected:
  UnreadTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
  }
  ~UnreadTerminal() override {
    close(slave_);
    close(master_);
  }
  // Far more than a terminal's buffer holds.
  static std::string Screenfuls() { return std::string(1 << 20, 'x'); }

  int master_ = -1;
  int slave_ = -1;
};

TEST_F(UnreadTerminal, ATerminalThatTakesNothingIsGivenUpAndItsFlagsStay) {
  TerminalOutput output(slave_, nullptr, 200ms);
  EXPECT_NE(output.descriptor(), slave_);
  EXPECT_EQ(output.Write(Screenfuls()), TerminalOutput::Result::kStalled);
  // The descriptor shared with the program's parent never turned
  // non-blocking.
  EXPECT_EQ(fcntl(slave_, F_GETFL) & O_NONBLOCK, 0);
}

TEST_F(UnreadTerminal, AfterTheHostHungUpNothingIsWaitedFor) {
  FakeHangUp hangUp;
  hangUp.raised = true;
  TerminalOutput output(slave_, &hangUp, std::chrono::milliseconds::max());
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
  TerminalOutput output(slave_, &hangUp, std::chrono::milliseconds::max());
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
    pollfd ready{master_, POLLIN, 0};
    while (received < bytes.size() && poll(&ready, 1, 1000) == 1) {
      std::this_thread::sleep_for(2ms);
      ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) return;
      received += static_cast<size_t>(got);
    }
  });
  TerminalOutput output(slave_, nullptr, 200ms);
  EXPECT_EQ(output.Write(bytes), TerminalOutput::Result::kWritten);
  reader.join();
  EXPECT_EQ(received, bytes.size());
}

}  // namespace
}  // namespace sgpt
