#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace sgpt {

// A pseudo-terminal pair for a test: `master` is the far end (the caller's
// or the SysOp's terminal), `slave` the end the code under test uses, which
// it may also open again by `path`. Both are closed with the pair.
class PseudoTerminalPair {
 public:
  PseudoTerminalPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master, 0);
    if (master < 0) return;
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    path = ptsname(master);
    slave = open(path.c_str(), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave, 0);
  }
  ~PseudoTerminalPair() {
    CloseSlave();
    CloseMaster();
  }
  PseudoTerminalPair(const PseudoTerminalPair&) = delete;
  PseudoTerminalPair& operator=(const PseudoTerminalPair&) = delete;

  void CloseSlave() { CloseOne(slave); }
  void CloseMaster() { CloseOne(master); }

  int master = -1;
  int slave = -1;
  std::string path;

 private:
  static void CloseOne(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

}  // namespace sgpt
