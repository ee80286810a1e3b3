#include "platform/linux/console/command_shell_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/linux/unique_fd_posix.h"

namespace sgpt {

namespace {

// Runs in the child between fork and exec: only async-signal-safe calls.
// Exec failure is reported as errno through `report`, which closes on exec.
[[noreturn]] void ExecShell(const char* path, int report) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &defaults, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // On the console's terminal with no command, the shell is interactive: a
  // shell takes itself to be so only when its standard error is a terminal
  // too, and its errors are for the SysOp's eyes, not the door's log.
  dup2(STDOUT_FILENO, STDERR_FILENO);
  const char* arguments[] = {path, nullptr};
  execv(path, const_cast<char* const*>(arguments));
  const int error = errno;
  [[maybe_unused]] ssize_t written = write(report, &error, sizeof error);
  _exit(127);
}

// A shell with job control gives the terminal to a process group of its own;
// one that ended without giving it back would leave the door in the
// background, stopped at its next change of the terminal's modes.
void GiveTerminalBackTo(pid_t foreground) {
  if (foreground < 0 || tcgetpgrp(STDIN_FILENO) == foreground) return;
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetpgrp(STDIN_FILENO, foreground);
  sigaction(SIGTTOU, &old, nullptr);
}

}  // namespace

PosixCommandShell::PosixCommandShell(std::function<void()> stepAside)
    : stepAside_(std::move(stepAside)) {}

std::string PosixCommandShell::ShellPath() {
  const char* shell = std::getenv("SHELL");
  return shell != nullptr && *shell != '\0' ? shell : "/bin/sh";
}

bool PosixCommandShell::RunInteractive() {
  const std::string path = ShellPath();
  if (access(path.c_str(), X_OK) != 0) return false;
  if (stepAside_) stepAside_();
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  sigaction(SIGINT, &ignore, &oldInterrupt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  bool ran = false;
  int report[2];
  if (pipe2(report, O_CLOEXEC) == 0) {
    UniqueFd reading(report[0]);
    UniqueFd writing(report[1]);
    const pid_t child = fork();
    if (child == 0) ExecShell(path.c_str(), writing.get());
    // The child's copy alone is left, for the exec to close.
    writing.Close();
    if (child > 0) {
      int error = 0;
      ssize_t got;
      while ((got = read(reading.get(), &error, sizeof error)) < 0 && errno == EINTR) {
      }
      ran = got == 0;  // closed by the exec
      int status = 0;
      while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  GiveTerminalBackTo(foreground);
  sigaction(SIGINT, &oldInterrupt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return ran;
}

}  // namespace sgpt
