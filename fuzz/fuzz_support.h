#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace sgpt {

// Files held in memory under their exact names, so that the harnesses run the
// readers on every input without touching the disk.
class MemoryDosFiles : public DosFiles {
 public:
  void Put(std::string_view name, std::string_view bytes) {
    files_[std::string(name)] = std::string(bytes);
  }
  // The file's bytes, or nullptr when there is none.
  const std::string* Get(std::string_view name) const {
    auto it = files_.find(std::string(name));
    return it == files_.end() ? nullptr : &it->second;
  }
  int writes() const { return writes_; }

  std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) override {
    const std::string* bytes = Get(dosPath);
    if (bytes == nullptr) throw DosError(error_code::kFileNotFound, "file not found");
    return std::make_unique<Reader>(*bytes);
  }
  void CreateOrReplace(std::string_view dosPath, std::string_view bytes) override {
    ++writes_;
    Put(dosPath, bytes);
  }
  void Append(std::string_view dosPath, std::string_view bytes) override {
    ++writes_;
    files_[std::string(dosPath)] += bytes;
  }

 private:
  class Reader : public LineReader {
   public:
    explicit Reader(std::string bytes) : bytes_(std::move(bytes)), scanner_(bytes_) {}
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    bool AtEnd() override { return scanner_.AtEnd(); }
    std::string ReadLine() override { return scanner_.Next(); }

   private:
    std::string bytes_;
    LineScanner scanner_;
  };

  std::map<std::string, std::string> files_;
  int writes_ = 0;
};

// Stops the run with a message when a property does not hold.
inline void Require(bool holds, const char* property) {
  if (!holds) {
    fprintf(stderr, "property failed: %s\n", property);
    abort();
  }
}

}  // namespace sgpt
