#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/dos_error.h"
#include "platform/pc/dos_files.h"
#include "testing/memory_files.h"

namespace sgpt {

// Stops the run with a message when a property does not hold.
inline void Require(bool holds, const char* property) {
  if (!holds) {
    fprintf(stderr, "property failed: %s\n", property);
    abort();
  }
}

}  // namespace sgpt
