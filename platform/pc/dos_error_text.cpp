/*
 * Finds the words for an error code by scanning a constant table from the top and stopping at the
 * first match, with no state between calls.
 */
#include "platform/pc/dos_error_text.h"

#include "platform/pc/dos_error.h"

namespace sgpt {

std::string DosErrorText(int code) {
  struct Entry {
    int code;
    const char* text;
  };
  static constexpr Entry kTexts[] = {
      {error_code::kOutOfMemory, "Out of memory"},
      {error_code::kInternalError, "Internal error"},
      {error_code::kFileNotFound, "File not found"},
      {error_code::kCommPortIo, "Comm Port I/O Error"},
      {error_code::kDiskFull, "Disk full"},
      {error_code::kInputPastEnd, "Input past end of file"},
      {error_code::kBadFileName, "Bad file name specified"},
      {error_code::kPermissionDenied, "Permission denied"},
      {error_code::kPathFileAccess, "Path/File access error"},
      {error_code::kPathNotFound, "Path not found"},
  };
  for (const Entry& entry : kTexts) {
    if (entry.code == code) return entry.text;
  }
  // A code that is not in the table still gives a readable text: 5 becomes "error 5".
  return "error " + std::to_string(code);
}

}  // namespace sgpt
