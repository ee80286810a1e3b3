#pragma once

#include <cstdint>
#include <span>

#include "services/bulletin_files.h"

namespace sgpt {

// Bytes [begin, end) of a file.
struct ByteRange {
  uint64_t begin = 0;
  uint64_t end = 0;
};

// Copies the bytes of `in` to `out`, all but those of `cut` (ranges in
// order, apart from each other), in flat memory: every other byte goes
// over as it is.
void CopyWithout(ByteReader& in, ByteWriter& out, std::span<const ByteRange> cut);

}  // namespace sgpt
