#include "platform/linux/wait_posix.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <vector>

#include "platform/pc/wait.h"

namespace sgpt {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Both ends of a pipe, closed at the end of the test.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    CloseReader();
    CloseWriter();
  }
  int reader() const { return fds_[0]; }
  void Send() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }
  void CloseReader() { CloseEnd(0); }
  void CloseWriter() { CloseEnd(1); }

 private:
  void CloseEnd(int end) {
    if (fds_[end] >= 0) close(fds_[end]);
    // The -1 keeps the destructor from closing an end twice when a test has already closed it.
    fds_[end] = -1;
  }
  int fds_[2] = {-1, -1};
};

// The result of a wait with a timeout of a minute, or nothing when it did
// not come back within seconds.
std::optional<WaitResult> WaitAMinute(std::vector<int> descriptors) {
  auto done = std::async(std::launch::async, [descriptors] {
    PollWait wait;
    return wait.WaitForInput(descriptors, 60'000ms);
  });
  if (done.wait_for(10s) != std::future_status::ready) return std::nullopt;
  return done.get();
}

TEST(PollWaitTest, ReportsWhichDescriptorHasInput) {
  Pipe keyboard;
  Pipe line;
  line.Send();
  std::optional<WaitResult> result = WaitAMinute({keyboard.reader(), line.reader()});
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->Readable(0));
  EXPECT_TRUE(result->Readable(1));
  EXPECT_FALSE(result->HungUp(0));
  EXPECT_FALSE(result->HungUp(1));
  EXPECT_TRUE(result->Answered());

  // Ignored places keep their place in the result.
  result = WaitAMinute({-1, line.reader()});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->Readable(1));
  keyboard.Send();
  result = WaitAMinute({keyboard.reader(), -1});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->Readable(0));
  EXPECT_FALSE(result->Readable(1));
}

TEST(PollWaitTest, ReportsAHangUpAtOnce) {
  Pipe keyboard;
  Pipe line;
  // With its only writer gone and no bytes left, the pipe reports a hang-up without any input.
  keyboard.CloseWriter();
  std::optional<WaitResult> result = WaitAMinute({line.reader(), keyboard.reader()});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->HungUp(1));
  EXPECT_FALSE(result->HungUp(0));
  EXPECT_FALSE(result->Quiet());
}

// A socket whose peer has ended its sending is readable (its last bytes, then
// the end) and says so; its line has not hung up, and may still be written.
TEST(PollWaitTest, ReportsAPeerThatEndedItsSending) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  Pipe quiet;
  ASSERT_EQ(shutdown(pair[1], SHUT_WR), 0);
  std::optional<WaitResult> result = WaitAMinute({quiet.reader(), pair[0]});
  close(pair[0]);
  close(pair[1]);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->Readable(1));
  EXPECT_TRUE(result->ShutDown(1));
  EXPECT_FALSE(result->HungUp(1));
  EXPECT_FALSE(result->ShutDown(0));
}

TEST(PollWaitTest, SleepsForTheTimeoutWhenNothingHappens) {
  Pipe keyboard;
  auto done = std::async(std::launch::async, [&] {
    PollWait wait;
    const auto start = std::chrono::steady_clock::now();
    const int descriptors[] = {keyboard.reader()};
    const WaitResult quiet = wait.WaitForInput(descriptors, 30ms);
    const auto slept = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(quiet.Quiet());
    EXPECT_TRUE(quiet.Answered());  // the keyboard was looked at, and quiet
    EXPECT_GE(slept, 25ms);
    EXPECT_TRUE(wait.WaitForInput({}, -5ms).Quiet());
  });
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace sgpt
