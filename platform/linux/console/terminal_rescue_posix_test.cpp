#include "platform/linux/console/terminal_rescue_posix.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace sgpt {
namespace {

struct Ending {
  int signal = 0;       // the signal that ended the child, 0 when none did
  int status = -1;      // its exit status when it exited
  std::string written;  // what reached the terminal
  termios modes{};      // the terminal's modes after the end
};

// A child at a fresh pseudo-terminal arms a rescue, puts the terminal in raw
// mode as curses would, then is ended by `signal` (by exit(3) for 0).
Ending EndAtATerminal(int signal, bool ignoredBefore = false) {
  int master = -1;
  int slave = -1;
  termios original{};
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  tcgetattr(slave, &original);
  pid_t child = fork();
  if (child == 0) {
    close(master);
    // The child starts as a fresh program would, whatever earlier tests in
    // this process (curses among them) left installed.
    if (signal != 0) ::signal(signal, ignoredBefore ? SIG_IGN : SIG_DFL);
    TerminalRescue rescue(slave);
    rescue.SetLeaveSequence("<leave>");
    termios raw = original;
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
    if (signal == 0) exit(3);
    raise(signal);
    _exit(0);
  }
  close(slave);
  int status = 0;
  waitpid(child, &status, 0);
  Ending ending;
  ending.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  ending.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  tcgetattr(master, &ending.modes);
  char buffer[256];
  ssize_t got = read(master, buffer, sizeof buffer);
  if (got > 0) ending.written.assign(buffer, static_cast<size_t>(got));
  close(master);
  return ending;
}

TEST(TerminalRescueTest, ASignalThatEndsTheProgramRestoresTheTerminalFirst) {
  for (int signal : {SIGQUIT, SIGABRT, SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(signal);
    Ending ending = EndAtATerminal(signal);
    EXPECT_EQ(ending.signal, signal);  // still ended by it, as without the rescue
    EXPECT_EQ(ending.written, "<leave>");
    EXPECT_TRUE(ending.modes.c_lflag & ECHO);
    EXPECT_TRUE(ending.modes.c_lflag & ICANON);
    EXPECT_TRUE(ending.modes.c_oflag & OPOST);
  }
}

TEST(TerminalRescueTest, AnExitFromDeepInsideRestoresTheTerminalToo) {
  Ending ending = EndAtATerminal(0);
  EXPECT_EQ(ending.status, 3);
  EXPECT_EQ(ending.written, "<leave>");
  EXPECT_TRUE(ending.modes.c_lflag & ECHO);
}

TEST(TerminalRescueTest, ASignalTheHostIgnoresStaysIgnored) {
  Ending ending = EndAtATerminal(SIGUSR2, /*ignoredBefore=*/true);
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.written, "");
}

TEST(TerminalRescueTest, GoingAwayGivesTheSignalsTheirEarlierActions) {
  struct sigaction before {};
  sigaction(SIGQUIT, nullptr, &before);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  {
    TerminalRescue rescue(slave);
    ASSERT_TRUE(rescue.armed());
    struct sigaction during {};
    sigaction(SIGQUIT, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after {};
  sigaction(SIGQUIT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
  close(slave);
  close(master);
}

}  // namespace
}  // namespace sgpt
