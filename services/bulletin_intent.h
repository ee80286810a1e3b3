#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sgpt {

// What a holder of the bulletins' lock is about to do, written to the lock
// file and synced before the first bulletin is touched, so that the next
// holder can finish it after a kill or a crash.
struct BulletinIntent {
  enum class Kind : uint8_t {
    kAppend = 1,        // append each entry at its file's old size
    kRewrite = 2,       // rename each new version (`bytes`) over its bulletin
    kBeginRewrite = 3,  // new versions are being written: remove them
  };
  struct File {
    std::string path;      // the bulletin's host path
    uint64_t oldSize = 0;  // an append: the size before it
    std::string bytes;     // an append: the entry; else the new version's host path
    bool operator==(const File&) const = default;
  };
  Kind kind = Kind::kAppend;
  std::vector<File> files;
  bool operator==(const BulletinIntent&) const = default;
};

// The record's bytes: a fixed mark, the fields with their lengths, and a
// checksum of all of it, so that a record torn by a crash is told from a
// whole one.
std::string EncodeBulletinIntent(const BulletinIntent& intent);
// The record at the front of `bytes` (what follows it is ignored); nothing
// when there is no whole, unbroken record there.
std::optional<BulletinIntent> DecodeBulletinIntent(std::string_view bytes);

// How the next holder finishes an interrupted append in one file, from the
// file's size now and its bytes from the old size on (at most the entry's
// length of them). The record holds every byte of the entry, and a power
// cut can leave anything where it goes (part of it, or zeros where a file
// system kept the new size but not the data), so the entry is written again
// whole rather than trusted.
struct AppendRepair {
  enum class Action {
    kNone,        // the entry is there whole
    kWriteEntry,  // cut the file at its old size and append the whole entry
    kLeave,       // the file was changed by another hand: not ours to touch
  };
  Action action = Action::kNone;
};
AppendRepair PlanAppendRepair(uint64_t oldSize, std::string_view entry, uint64_t size,
                              std::string_view tail);

}  // namespace sgpt
