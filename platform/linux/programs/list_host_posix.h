#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "list/sgptlist.h"
#include "platform/linux/clock_posix.h"
#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/hang_up_posix.h"
#include "platform/linux/line/board_prober_posix.h"
#include "platform/linux/wait_posix.h"

namespace sgpt {

// sgptlist's host: SGPT.CFG by its path from the current directory, the
// bulletins by their DOS paths from SGPT.CFG's directory, where the door
// runs; the width of standard output and the SysOp's answers on standard
// input when they are terminals.
class HostListing : public ListHost {
 public:
  BulletinPaths ReadPaths(std::string_view configPath) override;
  DoorConfig ReadBoard(std::string_view configPath) override;
  LocalDateTime Now() override;
  std::unique_ptr<OutputFile> CreateOutput(std::string_view path) override;
  ByteSource OpenImport(std::string_view path) override;
  ByteSource OpenBulletin(std::string_view dosPath) override;
  std::optional<int> OutputWidth() override;
  std::unique_ptr<LockedBulletins> Lock(const BulletinNames& names) override;
  std::optional<bool> Confirm(std::string_view question) override;
  BoardProber& Prober() override;

 private:
  HostDosFiles here_;
  std::optional<HostDosFiles> board_;
  // The bulletins SGPT.CFG names, once read.
  BulletinPaths paths_;
  SystemClock clock_;
  PollWait wait_;
  std::optional<SignalFdHangUp> hangUp_;
  std::optional<HostBulletinFiles> bulletins_;
  std::optional<PosixBoardProber> prober_;
};

}  // namespace sgpt
