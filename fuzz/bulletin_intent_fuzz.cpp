// The record in a bulletin's lock file is read by every door that saves, and
// whoever may write a bulletin may write it: any bytes must read as no record
// or as one that, written out again, is the same bytes; and a record built
// from the bytes must read back as it was written, whole, and as nothing once
// cut short.
//
// fuzz-sources: services/bulletin_intent.cpp

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "services/bulletin_intent.h"

using namespace sgpt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (std::optional<BulletinIntent> read = DecodeBulletinIntent(bytes)) {
    const std::string again = EncodeBulletinIntent(*read);
    Require(bytes.starts_with(again), "a record read is the bytes it was read from");
  }

  // The bytes cut into a record of up to two files.
  BulletinIntent intent;
  intent.kind = static_cast<BulletinIntent::Kind>(1 + size % 3);
  const size_t half = size / 2;
  intent.files.push_back({std::string(bytes.substr(0, half / 2)), size,
                          std::string(bytes.substr(half / 2, half - half / 2))});
  if (size % 3) intent.files.push_back({std::string(bytes.substr(half)), half, ""});
  const std::string record = EncodeBulletinIntent(intent);
  Require(DecodeBulletinIntent(record) == intent, "a record reads back as written");
  Require(
      !DecodeBulletinIntent(record.substr(0, record.size() - 1 - size % record.size())),
      "a record cut short is no record");
  return 0;
}
