#pragma once

#include "platform/pc/dos_error.h"

namespace sgpt {

// The error code a call throws as a DosError, or 0 when it throws none.
template <typename Call>
int ErrorCodeOf(Call call) {
  try {
    call();
  } catch (const DosError& error) {
    return error.code();
  }
  return 0;
}

}  // namespace sgpt
