/*
 * Sorts errno values into the door's codes with one switch and no state; an errno with no case of
 * its own, EIO for one, becomes 75.
 */
#include "platform/pc/dos_error.h"

#include <cerrno>

namespace sgpt {

int ErrorCodeFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return error_code::kFileNotFound;
    case ENOTDIR:
      return error_code::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return error_code::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return error_code::kDiskFull;
    case ENAMETOOLONG:
    case EINVAL:
      return error_code::kBadFileName;
    default:
      return error_code::kPathFileAccess;
  }
}

}  // namespace sgpt
