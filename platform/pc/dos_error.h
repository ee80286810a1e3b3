#pragma once

#include <stdexcept>
#include <string>
#include <utility>

namespace sgpt {

// Run-time error codes of the door, as its error handler and log know them.
namespace error_code {
inline constexpr int kOutOfMemory = 7;
inline constexpr int kInternalError = 51;  // any other failure the door does not expect
inline constexpr int kCommPortIo = 57;
inline constexpr int kFileNotFound = 53;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;
inline constexpr int kPermissionDenied = 70;
inline constexpr int kPathFileAccess = 75;
inline constexpr int kPathNotFound = 76;
}  // namespace error_code

// The one way the platform reports a failure: the error code that the door's
// error handler logs and shows. `what()` names the operation for diagnostics;
// `path()` is the DOS path of the file concerned, as the door wrote it (empty
// when the failure concerns no file).
class DosError : public std::runtime_error {
 public:
  DosError(int code, const std::string& what, std::string path = {})
      : std::runtime_error(what), code_(code), path_(std::move(path)) {}
  // A failure that concerns no file, told as the SysOp reads it on stderr:
  // what was tried and what the system answered ("--line /dev/ttyUSB9: No
  // such file or directory"). `what()` is the same text.
  static DosError Telling(int code, const std::string& detail) {
    DosError error(code, detail);
    error.detail_ = detail;
    return error;
  }
  int code() const { return code_; }
  const std::string& path() const { return path_; }
  // The text of Telling; empty for every other failure.
  const std::string& detail() const { return detail_; }

 private:
  int code_;
  std::string path_;
  std::string detail_;
};

// Maps an errno value from a file operation to the door's error code. A
// disk's EIO is no serial line failure (57): it falls to 75 with the rest.
int ErrorCodeFromErrno(int err);

}  // namespace sgpt
