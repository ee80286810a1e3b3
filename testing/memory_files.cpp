/*
 * Keeps DOS files and bulletin pairs as bytes in a map keyed by path, so that no disk is needed.
 * Creates and appends, whether made directly or through a locked bulletin pair, end in the two
 * write methods of MemoryDosFiles, which count the attempt, throw if a failure is set for the
 * path, and only then change the map. Readers hold their own copy of the bytes from the moment
 * they are made, so a later write does not reach them.
 */
#include "testing/memory_files.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

#include "platform/pc/dos_error.h"

namespace sgpt {
namespace {

class MemoryLineReader : public LineReader {
 public:
  MemoryLineReader(std::string bytes, std::string_view dosPath)
      : bytes_(std::move(bytes)), dosPath_(dosPath), scanner_(bytes_) {}
  bool AtEnd() override { return scanner_.AtEnd(); }
  std::string_view ReadLineView() override {
    if (scanner_.AtEnd()) {
      throw DosError(error_code::kInputPastEnd, "read past the end of a memory file",
                     dosPath_);
    }
    // The returned view points into line_, so it holds only until the next call or the end of the
    // reader.
    line_ = scanner_.Next();
    return line_;
  }

 private:
  std::string bytes_;
  std::string dosPath_;
  // Built from bytes_, so it must stay declared after it: members are initialised in the order
  // they are declared.
  LineScanner scanner_;
  std::string line_;
};

class StringByteReader : public ByteReader {
 public:
  explicit StringByteReader(std::string bytes) : bytes_(std::move(bytes)) {}
  size_t Read(std::span<char> buffer) override {
    // At the end at_ equals the size, where copy gives 0 instead of throwing, so a finished reader
    // goes on returning 0.
    const size_t n = bytes_.copy(buffer.data(), buffer.size(), at_);
    at_ += n;
    return n;
  }

 private:
  std::string bytes_;
  size_t at_ = 0;
};

class StringByteWriter : public ByteWriter {
 public:
  void Write(std::string_view bytes) override { text += bytes; }
  std::string text;
};

class MemoryLockedBulletins : public LockedBulletins {
 public:
  MemoryLockedBulletins(MemoryDosFiles& files, std::string_view ansiPath,
                        std::string_view plainPath)
      : files_(files), paths_{std::string(ansiPath), std::string(plainPath)} {}

  void Append(std::string_view ansiEntry, std::string_view plainEntry) override {
    const std::string_view entries[] = {ansiEntry, plainEntry};
    for (size_t i = 0; i < paths_.size(); ++i) {
      // An empty path leaves that half of the pair out. The ANSI file goes first, so when the
      // plain one refuses, the ANSI entry stays written.
      if (!paths_[i].empty()) files_.Append(paths_[i], entries[i]);
    }
  }
  std::unique_ptr<ByteReader> Read(Bulletin which) override {
    const std::string& path = paths_[static_cast<size_t>(which)];
    return std::make_unique<StringByteReader>(files_.Exists(path) ? files_.Content(path)
                                                                  : std::string());
  }
  ByteWriter& Rewrite(Bulletin which) override {
    std::optional<StringByteWriter>& slot = rewrites_[static_cast<size_t>(which)];
    // Drops what an earlier, uncommitted rewrite gathered. The writer lives in the slot, so the
    // reference ends with Commit or the next Rewrite of the same bulletin.
    slot.emplace();
    return *slot;
  }
  void Commit() override {
    for (size_t i = 0; i < paths_.size(); ++i) {
      // A refusal throws before the slot is reset, and the files after it stay unwritten.
      if (rewrites_[i]) files_.CreateOrReplace(paths_[i], rewrites_[i]->text);
      rewrites_[i].reset();
    }
  }

 private:
  MemoryDosFiles& files_;
  std::array<std::string, 2> paths_;
  std::array<std::optional<StringByteWriter>, 2> rewrites_;
};

}  // namespace

std::unique_ptr<LockedBulletins> MemoryBulletinFiles::Lock(std::string_view ansiPath,
                                                           std::string_view plainPath,
                                                           const BulletinLockWait&) {
  return std::make_unique<MemoryLockedBulletins>(files_, ansiPath, plainPath);
}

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
  // Appending to a path not in the map creates the file.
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
