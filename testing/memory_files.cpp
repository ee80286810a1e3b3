#include "testing/memory_files.h"

#include <stdexcept>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

class MemoryLineReader : public LineReader {
 public:
  MemoryLineReader(std::string bytes, std::string_view dosPath)
      : bytes_(std::move(bytes)), dosPath_(dosPath), scanner_(bytes_) {}
  bool AtEnd() override { return scanner_.AtEnd(); }
  std::string ReadLine() override {
    if (scanner_.AtEnd()) {
      throw DosError(error_code::kInputPastEnd, "read past the end of a memory file",
                     dosPath_);
    }
    return scanner_.Next();
  }

 private:
  std::string bytes_;
  std::string dosPath_;
  LineScanner scanner_;
};

}  // namespace

std::unique_ptr<LineReader> MemoryDosFiles::OpenForReading(std::string_view dosPath) {
  auto file = files.find(dosPath);
  if (file == files.end()) {
    throw DosError(error_code::kFileNotFound, "no memory file " + std::string(dosPath),
                   std::string(dosPath));
  }
  return std::make_unique<MemoryLineReader>(file->second, dosPath);
}

void MemoryDosFiles::CreateOrReplace(std::string_view dosPath, std::string_view bytes) {
  ++writes;
  CheckWritable(dosPath);
  files[std::string(dosPath)] = std::string(bytes);
}

void MemoryDosFiles::Append(std::string_view dosPath, std::string_view bytes) {
  ++writes;
  CheckWritable(dosPath);
  files[std::string(dosPath)] += bytes;
}

void MemoryDosFiles::FailWrites(std::string_view dosPath, int code) {
  failures_[std::string(dosPath)] = code;
}

bool MemoryDosFiles::Exists(std::string_view dosPath) const {
  return files.find(dosPath) != files.end();
}

const std::string& MemoryDosFiles::Content(std::string_view dosPath) const {
  auto file = files.find(dosPath);
  if (file == files.end())
    throw std::out_of_range("no memory file " + std::string(dosPath));
  return file->second;
}

void MemoryDosFiles::CheckWritable(std::string_view dosPath) const {
  auto failure = failures_.find(dosPath);
  if (failure != failures_.end()) {
    throw DosError(failure->second, "write to " + std::string(dosPath) + " refused",
                   std::string(dosPath));
  }
}

}  // namespace sgpt
