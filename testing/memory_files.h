#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"
#include "services/bulletin_files.h"

namespace sgpt {

// DOS files kept in memory, by path exactly as written. A test can make the
// writes to one path fail with an error code, as a write-protected disk or a
// bad name would.
class MemoryDosFiles : public DosFiles {
 public:
  std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) override;
  void CreateOrReplace(std::string_view dosPath, std::string_view bytes) override;
  void Append(std::string_view dosPath, std::string_view bytes) override;

  // Every later create or append of `dosPath` throws DosError `code`.
  void FailWrites(std::string_view dosPath, int code);

  bool Exists(std::string_view dosPath) const;
  // The file's bytes; throws std::out_of_range when it does not exist.
  const std::string& Content(std::string_view dosPath) const;

  std::map<std::string, std::string, std::less<>> files;
  int writes = 0;  // creates and appends, failed ones included

 private:
  void CheckWritable(std::string_view dosPath) const;

  std::map<std::string, int, std::less<>> failures_;
};

// Bulletin pairs kept in a MemoryDosFiles, under a lock nobody else holds:
// appends and rewrites change its files at once, and its write failures
// apply to them.
class MemoryBulletinFiles : public BulletinFiles {
 public:
  explicit MemoryBulletinFiles(MemoryDosFiles& files) : files_(files) {}
  std::unique_ptr<LockedBulletins> Lock(std::string_view ansiPath,
                                        std::string_view plainPath,
                                        const BulletinLockWait& wait) override;

 private:
  MemoryDosFiles& files_;
};

}  // namespace sgpt
