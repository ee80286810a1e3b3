/*
 * Streams a file to a writer in blocks of up to 64 KiB, stepping through the sorted cut ranges
 * alongside the file offset and writing the pieces between them.
 */
#include "list/entry_removal.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace sgpt {

void CopyWithout(ByteReader& in, ByteWriter& out, std::span<const ByteRange> cut) {
  std::vector<char> buffer(65536);
  uint64_t offset = 0;  // of buffer[0] in the file
  size_t next = 0;      // the first range that does not end before `offset`
  while (const size_t got = in.Read(buffer)) {
    const uint64_t end = offset + got;
    uint64_t at = offset;
    while (at < end) {
      while (next < cut.size() && cut[next].end <= at) ++next;
      if (next < cut.size() && cut[next].begin <= at) {
        // A cut may run past this block; `next` then stays on it for the following one.
        at = std::min(end, cut[next].end);
        continue;
      }
      const uint64_t stop = next < cut.size() ? std::min(end, cut[next].begin) : end;
      out.Write(std::string_view(buffer.data() + (at - offset), stop - at));
      at = stop;
    }
    offset = end;
  }
}

}  // namespace sgpt
