#include "platform/linux/console/terminal_rescue_posix.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "platform/linux/console/terminal_output_posix.h"
#include "platform/linux/write_all_posix.h"

namespace sgpt {
namespace {

// Signals whose default action ends the process. SIGKILL and SIGSTOP cannot
// be caught; SIGHUP and SIGTERM reach a handler only where the door does not
// take them itself.
constexpr int kFatalSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGILL,   SIGTRAP, SIGABRT,
                                 SIGBUS,    SIGFPE,  SIGSEGV, SIGPIPE,  SIGALRM, SIGTERM,
                                 SIGUSR1,   SIGUSR2, SIGXCPU, SIGXFSZ,  SIGSYS,  SIGPOLL,
                                 SIGVTALRM, SIGPROF, SIGPWR,  SIGSTKFLT};

// A signal handler can reach nothing but static storage, so this record is
// the one piece of state kept outside the program's objects; only the
// handler and the one TerminalRescue touch it.
struct RescueRecord {
  volatile sig_atomic_t armed = 0;
  int fd = -1;
  termios modes{};
  char leave[1024] = {};
  size_t leaveLength = 0;
  struct sigaction previous[std::size(kFatalSignals)] = {};
  bool installed[std::size(kFatalSignals)] = {};
  // A fault from a stack overflow needs a stack of its own to run on.
  alignas(16) char stack[65536] = {};
};

constinit RescueRecord record;

// Async-signal-safe throughout: write and tcsetattr only.
void Restore() {
  if (record.armed) {
    record.armed = 0;
    // The modes are put back whether or not the leaving sequence got out.
    (void)WriteAll(record.fd, std::string_view(record.leave, record.leaveLength));
    ::tcsetattr(record.fd, TCSANOW, &record.modes);
  }
}

void OnFatalSignal(int signal) {
  int savedErrno = errno;
  Restore();
  errno = savedErrno;
  // The action is the default one again (SA_RESETHAND): the signal, pending
  // until the handler returns, then ends the process as it would have.
  ::raise(signal);
}

}  // namespace

TerminalRescue::TerminalRescue(int fd) {
  if (record.armed || ::tcgetattr(fd, &record.modes) != 0) return;
  // An exit() from deep inside (a library's) unwinds nothing either; once
  // the rescue has gone, the hook finds nothing to do.
  static const bool exitHooked = std::atexit(Restore) == 0;
  (void)exitHooked;
  own_ = OpenOwnTerminalDescription(fd);
  record.fd = own_.get() >= 0 ? own_.get() : fd;
  record.leaveLength = 0;
  stack_t alternate{};
  alternate.ss_sp = record.stack;
  alternate.ss_size = sizeof record.stack;
  ::sigaltstack(&alternate, nullptr);
  record.armed = 1;
  armed_ = true;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    struct sigaction current {};
    if (::sigaction(kFatalSignals[i], nullptr, &current) != 0) continue;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    record.installed[i] =
        ::sigaction(kFatalSignals[i], &action, &record.previous[i]) == 0;
  }
}

TerminalRescue::~TerminalRescue() {
  if (!armed_) return;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    if (record.installed[i]) ::sigaction(kFatalSignals[i], &record.previous[i], nullptr);
    record.installed[i] = false;
  }
  record.armed = 0;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  ::sigaltstack(&off, nullptr);
}

void TerminalRescue::SetLeaveSequence(std::string_view bytes) {
  if (!armed_) return;
  // Written while no signal can come in between the bytes and their length.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  ::sigprocmask(SIG_BLOCK, &all, &before);
  size_t length = std::min(bytes.size(), sizeof record.leave);
  std::copy_n(bytes.data(), length, record.leave);
  record.leaveLength = length;
  ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace sgpt
