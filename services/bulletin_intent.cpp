/*
 * Turns a planned bulletin change into a self-checking record and back, and decides how an
 * interrupted append is finished in one file. Encoding builds the body first, then frames it with
 * a mark, its length and a checksum of everything before it. Decoding goes through the frame first
 * and reads the body's fields only once the checksum matches. Both directions must keep the same
 * field order: kind, count, then path, old size and bytes for each file.
 */
#include "services/bulletin_intent.h"

#include <algorithm>

namespace sgpt {
namespace {

constexpr std::string_view kMark = "SGPTINT1";
constexpr size_t kNumberBytes = 8;
// Mark, body length, body, checksum.
constexpr size_t kFrameBytes = kMark.size() + 2 * kNumberBytes;

// Lowest byte first whatever the machine's own order, as Fields::Number reads it: 4096 becomes 00
// 10 and six zero bytes.
void PutNumber(std::string& out, uint64_t value) {
  for (size_t i = 0; i < kNumberBytes; ++i) {
    out += static_cast<char>(value >> (8 * i) & 0xFF);
  }
}

void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size());
  out += text;
}

// FNV-1a: enough to tell a torn or half-written record from a whole one.
uint64_t Checksum(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    // Without the cast, a signed char from 0x80 up would spread its sign into the hash's upper
    // bits, and the sum would depend on the platform.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// Takes fields off the front of a record's body; any field that runs past
// the end makes the whole reading fail.
class Fields {
 public:
  explicit Fields(std::string_view bytes) : rest_(bytes) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return rest_.empty(); }

  uint64_t Number() {
    if (rest_.size() < kNumberBytes) return Broken(0);
    uint64_t value = 0;
    for (size_t i = 0; i < kNumberBytes; ++i) {
      value |= uint64_t{static_cast<unsigned char>(rest_[i])} << (8 * i);
    }
    rest_.remove_prefix(kNumberBytes);
    return value;
  }

  std::string Text() {
    const uint64_t size = Number();
    // The length is compared with what is left before anything is copied, so a damaged one cannot
    // ask for a huge string.
    if (!ok_ || size > rest_.size()) return Broken(std::string());
    std::string text(rest_.substr(0, size));
    rest_.remove_prefix(size);
    return text;
  }

 private:
  template <typename T>
  T Broken(T value) {
    ok_ = false;
    // Emptying the rest makes later reads of a number or text fail too, so a caller may read
    // several fields and ask ok() once.
    rest_ = {};
    return value;
  }

  std::string_view rest_;
  bool ok_ = true;
};

}  // namespace

std::string EncodeBulletinIntent(const BulletinIntent& intent) {
  std::string body;
  PutNumber(body, static_cast<uint64_t>(intent.kind));
  PutNumber(body, intent.files.size());
  for (const BulletinIntent::File& file : intent.files) {
    PutText(body, file.path);
    PutNumber(body, file.oldSize);
    PutText(body, file.bytes);
  }
  std::string record(kMark);
  PutNumber(record, body.size());
  record += body;
  PutNumber(record, Checksum(record));
  return record;
}

std::optional<BulletinIntent> DecodeBulletinIntent(std::string_view bytes) {
  if (bytes.size() < kFrameBytes || bytes.substr(0, kMark.size()) != kMark) {
    return std::nullopt;
  }
  Fields frame(bytes.substr(kMark.size()));
  const uint64_t bodySize = frame.Number();
  // Subtracting cannot wrap, as the size was checked above, while adding to a huge bodySize could.
  // Of 100 bytes, 24 are frame, so a body of up to 76 passes.
  if (bodySize > bytes.size() - kFrameBytes) return std::nullopt;
  const std::string_view checked =
      bytes.substr(0, kMark.size() + kNumberBytes + bodySize);
  Fields checksum(bytes.substr(checked.size()));
  if (checksum.Number() != Checksum(checked)) return std::nullopt;

  Fields body(checked.substr(kMark.size() + kNumberBytes));
  BulletinIntent intent;
  const uint64_t kind = body.Number();
  if (kind < static_cast<uint64_t>(BulletinIntent::Kind::kAppend) ||
      kind > static_cast<uint64_t>(BulletinIntent::Kind::kBeginRewrite)) {
    return std::nullopt;
  }
  intent.kind = static_cast<BulletinIntent::Kind>(kind);
  const uint64_t count = body.Number();
  // The count is not trusted for a reservation; a count too large ends the loop at the first field
  // that runs out.
  for (uint64_t i = 0; body.ok() && i < count; ++i) {
    BulletinIntent::File file;
    file.path = body.Text();
    file.oldSize = body.Number();
    file.bytes = body.Text();
    intent.files.push_back(std::move(file));
  }
  // Bytes left over mean that the count and the fields disagree, which is refused like a missing
  // field.
  if (!body.ok() || !body.AtEnd()) return std::nullopt;
  return intent;
}

AppendRepair PlanAppendRepair(uint64_t oldSize, std::string_view entry, uint64_t size,
                              std::string_view tail) {
  using Action = AppendRepair::Action;
  if (size < oldSize) return {Action::kLeave};
  const bool whole = tail == entry;
  // Bytes past the entry's end are no holder's of this record: whoever
  // added them found the entry there.
  if (size > oldSize + entry.size()) return {whole ? Action::kNone : Action::kLeave};
  // For an old size of 100 and an 11-byte entry, sizes 100 to 110 are written again, and so is 111
  // unless the tail equals the entry.
  if (size == oldSize + entry.size() && whole) return {Action::kNone};
  return {Action::kWriteEntry};
}

}  // namespace sgpt
