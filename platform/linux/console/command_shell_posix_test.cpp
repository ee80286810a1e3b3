#include "platform/linux/console/command_shell_posix.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testing/temp_dir.h"

namespace sgpt {
namespace {

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A handler of the test's own, to tell from any other.
void OwnInterruptHandler(int) {}

class CommandShellTest : public ::testing::Test {
 protected:
  // A "shell" that notes its blocked and ignored signals and exits. Not sh:
  // some shells clear their signal mask themselves.
  std::string WriteShell() {
    dir.WriteFile(
        "sh",
        "#!/usr/bin/awk -f\n"
        "BEGIN { while ((getline line < \"/proc/self/status\") > 0)\n"
        "  if (line ~ /^Sig(Blk|Ign):/) print line > (ENVIRON[\"SHELL\"] \".out\") }\n");
    const std::string path = dir.PathOf("sh");
    chmod(path.c_str(), 0700);
    return path;
  }
  TempDir dir;
  int stepsAside = 0;
  PosixCommandShell shell{[this] { ++stepsAside; }};
};

TEST_F(CommandShellTest, ShellStartsWithNoSignalBlockedOrIgnored) {
  ScopedEnv env("SHELL", WriteShell());
  // The door blocks the hang-up signals for its signalfd and curses or the
  // host may leave some ignored; none of that reaches the shell.
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGHUP);
  sigaddset(&blocked, SIGTERM);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  struct sigaction ignore {
  }, oldPipe{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &oldPipe);
  // Whatever the interrupt's handling was is kept (curses, which tests in
  // this process may have started, sets a handler of its own).
  struct sigaction own {
  }, oldInterrupt{};
  own.sa_handler = OwnInterruptHandler;
  sigaction(SIGINT, &own, &oldInterrupt);
  const bool ran = shell.RunInteractive();
  struct sigaction now {};
  sigaction(SIGINT, &oldInterrupt, &now);
  sigaction(SIGPIPE, &oldPipe, nullptr);
  sigprocmask(SIG_SETMASK, &old, nullptr);

  EXPECT_TRUE(ran);
  EXPECT_EQ(stepsAside, 1);
  // Signals 32 and 33 belong to the C library, which lets no program set
  // them; a parent (GNU make) may leave them ignored.
  const std::string out = dir.ReadFile("sh.out");
  ASSERT_EQ(out.size(), 50u) << out;
  EXPECT_EQ(out.substr(0, 25), "SigBlk:\t0000000000000000\n");
  const unsigned long long ignored = std::stoull(out.substr(33, 16), nullptr, 16);
  EXPECT_EQ(ignored & ~((1ULL << 31) | (1ULL << 32)), 0u) << out;
  // The door's own handling is as it was.
  EXPECT_EQ(now.sa_handler, &OwnInterruptHandler);
}

TEST_F(CommandShellTest, NoShellToStartIsReportedAndLeavesTheConsole) {
  {
    ScopedEnv env("SHELL", dir.PathOf("missing"));
    EXPECT_FALSE(shell.RunInteractive());
    EXPECT_EQ(stepsAside, 0);  // the console was never left
  }
  // Found but not a program: the exec fails and says so.
  ScopedEnv env("SHELL", dir.path());
  EXPECT_FALSE(shell.RunInteractive());
}

TEST_F(CommandShellTest, WithoutShellTheSystemShellRuns) {
  ScopedEnv env("SHELL", "");
  EXPECT_EQ(PosixCommandShell::ShellPath(), "/bin/sh");
}

}  // namespace
}  // namespace sgpt
