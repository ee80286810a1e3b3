#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>

#include "platform/wait.h"

namespace sgpt {
namespace {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// Both ends of a pipe, closed at the end of the test.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int reader() const { return fds_[0]; }
  void Send() { EXPECT_EQ(write(fds_[1], "x", 1), 1); }

 private:
  int fds_[2] = {-1, -1};
};

// True when a wait with a timeout of a minute came back within seconds.
bool ReturnsEarly(int keyboardFd, int lineFd) {
  auto done = std::async(std::launch::async, [=] {
    PollWait wait;
    wait.WaitForInput(keyboardFd, lineFd, 60'000ms);
  });
  return done.wait_for(10s) == std::future_status::ready;
}

TEST(PollWaitTest, ReturnsAtOnceWhenEitherDescriptorHasInput) {
  Pipe keyboard;
  Pipe line;
  line.Send();
  EXPECT_TRUE(ReturnsEarly(keyboard.reader(), line.reader()));
  EXPECT_TRUE(ReturnsEarly(-1, line.reader()));
  keyboard.Send();
  EXPECT_TRUE(ReturnsEarly(keyboard.reader(), -1));
}

TEST(PollWaitTest, SleepsOnlyForTheTimeoutWithoutDescriptors) {
  auto done = std::async(std::launch::async, [] {
    PollWait wait;
    wait.WaitForInput(-1, -1, 10ms);
    wait.WaitForInput(-1, -1, -5ms);
  });
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace sgpt
