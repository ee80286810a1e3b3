#include "platform/linux/standard_error_posix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/linux/console/terminal_output_posix.h"

namespace sgpt {
namespace {

constexpr std::chrono::seconds kTerminalLineWait{2};

bool SameFile(int first, int second) {
  struct stat a {};
  struct stat b {};
  if (fstat(first, &a) != 0 || fstat(second, &b) != 0) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool StandardErrorIsCallersLine(bool standardIoIsCallers) {
  return standardIoIsCallers && (SameFile(STDERR_FILENO, STDIN_FILENO) ||
                                 SameFile(STDERR_FILENO, STDOUT_FILENO));
}

void TellSysopOnStandardError(std::string_view line, bool standardIoIsCallers,
                              Clock& clock, HangUpSignal* hangUp) {
  if (line.empty() || StandardErrorIsCallersLine(standardIoIsCallers)) return;
  std::string text(line);
  text += '\n';
  if (isatty(STDERR_FILENO)) {
    // The SysOp's terminal, which may be the console that stopped reading.
    (void)TerminalOutput(STDERR_FILENO, clock, {hangUp, kTerminalLineWait}).Write(text);
    return;
  }
  // One write, so that a host logging several doors' stderr keeps the line
  // whole.
  [[maybe_unused]] ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace sgpt
