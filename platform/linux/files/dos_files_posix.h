#pragma once

#include <sys/stat.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/linux/files/disk_calls_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/dos_files.h"

namespace sgpt {

// DOS paths on the host: `\` and `/` separate components, a leading drive
// letter `X:` stands for the root `/`, a relative path starts in the current
// directory, and each component matches exactly or else case-insensitively
// (`DOOR.SYS` finds `door.sys`). A new file is created under the name as
// written. Opening never waits: only regular files are read, and regular
// files and character devices written; a FIFO, a socket, a directory or
// (for reading) a device is refused with 75. Symbolic links are followed.
class HostDosFiles : public DosFiles {
 public:
  // `root` stands for the drive root and `current` for the current
  // directory; the defaults are "/" and the process's working directory.
  // Tests pass `calls` to fail a replacement at any of its steps.
  explicit HostDosFiles(std::string root = "/", std::string current = "",
                        DiskCalls* calls = nullptr);
  std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) override;
  // Writes the new file beside the old one, syncs it and renames it over
  // the old one, which keeps its permissions: a failure at any step leaves
  // the old file as it was and no new file behind. A device is written as
  // it is.
  void CreateOrReplace(std::string_view dosPath, std::string_view bytes) override;
  void Append(std::string_view dosPath, std::string_view bytes) override;

  // The bytes of a regular file, line ends and all, read as they are asked
  // for. Opens as OpenForReading does.
  ByteSource OpenBytes(std::string_view dosPath) const;

  // The host path a DOS path names (existing components matched as above).
  // Throws DosError 64 for an empty or unusable name, 76 when a directory on
  // the way is missing.
  std::string Resolve(std::string_view dosPath) const;

 private:
  std::string root_;
  std::string current_;
  DiskCalls* calls_;
};

// The host side of DosFiles, shared with the other code that opens files by
// DOS path.

// Throws the DosError `code` for `action` on `dosPath`, its text naming the
// host path and the system's reason (`err`, 0 for none).
[[noreturn]] void FailFileOperation(int code, std::string_view action,
                                    std::string_view dosPath, const std::string& hostPath,
                                    int err);
// The same for a failed write: `err` is an errno or kNothingWritten.
[[noreturn]] void FailWrite(std::string_view action, std::string_view dosPath,
                            const std::string& hostPath, int err);

// Opens `hostPath` without waiting on it (a FIFO with no writer, or one with
// no reader, must not hold the door), then makes sure it is something a file
// can be: a regular file, or for writing a character device (DOS too writes
// to its devices; /dev/full stays a full disk). Anything else, a FIFO, a
// socket or a directory, is refused with a path/file access error. The
// descriptor is left blocking; `st` describes the file opened.
UniqueFd OpenChecked(std::string_view action, std::string_view dosPath,
                     const std::string& hostPath, int flags, struct stat& st);

}  // namespace sgpt
