#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/files/disk_calls_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "services/bulletin_files.h"

namespace sgpt {

// The calls by which the bulletins and their lock file change on disk; tests
// fail any one of them, or stop the program at it, and watch the next holder
// mend what is left.
using BulletinDiskCalls = DiskCalls;

// The bulletin pairs of the host, their DOS paths resolved by `files`.
class HostBulletinFiles : public BulletinFiles {
 public:
  explicit HostBulletinFiles(const HostDosFiles& files);
  // For tests: every change goes through `calls`.
  HostBulletinFiles(const HostDosFiles& files, BulletinDiskCalls& calls);
  std::unique_ptr<LockedBulletins> Lock(std::string_view ansiPath,
                                        std::string_view plainPath,
                                        const BulletinLockWait& wait) override;

  // The bulletin `which` of the pair as it will be once a change in
  // progress, or one a kill or a crash cut short, is finished: what the next
  // holder of the lock will find. Read without the lock, so that a reader
  // never holds up a save, and a number a reader shows means the listing a
  // holder will find there. A missing file reads as empty.
  std::unique_ptr<ByteReader> ReadFinished(std::string_view ansiPath,
                                           std::string_view plainPath,
                                           Bulletin which) const;

  // The lock file's name beside a bulletin, and the name of a new version of
  // a bulletin while a rewrite is written.
  static std::string LockFileName(std::string_view bulletin);
  static std::string NewVersionName(std::string_view bulletin);

 private:
  const HostDosFiles& files_;
  BulletinDiskCalls ownCalls_;
  BulletinDiskCalls& calls_;
};

}  // namespace sgpt
