#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace sgpt {

// Reads a text file line by line. A line ends at CR LF, at a lone LF or at a
// lone CR; the line end is not part of the line. A Ctrl-Z (26) ends the file,
// as DOS text files do. A last line without a line end is still a line.
class LineReader {
 public:
  virtual ~LineReader() = default;
  virtual bool AtEnd() = 0;
  // The next line; throws DosError 62 (input past end of file) at the end.
  virtual std::string ReadLine() = 0;
};

// Files by DOS path. Abstract so tests can use a scratch directory and so the
// door never touches the file system directly. Every failure is thrown as a
// DosError with the door's error code (53 not found, 76 path not found,
// 64 bad name, 70 permission denied, 61 disk full, 75 anything else).
class DosFiles {
 public:
  virtual ~DosFiles() = default;
  virtual std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) = 0;
  // Creates the file or replaces its contents, in one write.
  virtual void CreateOrReplace(std::string_view dosPath, std::string_view bytes) = 0;
  // Appends the bytes at the end of the file (creating it when missing) in a
  // single write on a descriptor opened for appending, so that entries that
  // several processes append at the same moment never interleave.
  virtual void Append(std::string_view dosPath, std::string_view bytes) = 0;
};

// DOS paths on the host: `\` and `/` separate components, a leading drive
// letter `X:` stands for the root `/`, a relative path starts in the current
// directory, and each component matches exactly or else case-insensitively
// (`DOOR.SYS` finds `door.sys`). A new file is created under the name as
// written.
class HostDosFiles : public DosFiles {
 public:
  // `root` stands for the drive root and `current` for the current
  // directory; the defaults are "/" and the process's working directory.
  explicit HostDosFiles(std::string root = "/", std::string current = "");
  std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) override;
  void CreateOrReplace(std::string_view dosPath, std::string_view bytes) override;
  void Append(std::string_view dosPath, std::string_view bytes) override;

  // The host path a DOS path names (existing components matched as above).
  // Throws DosError 64 for an empty or unusable name, 76 when a directory on
  // the way is missing.
  std::string Resolve(std::string_view dosPath) const;

 private:
  std::string root_;
  std::string current_;
};

// Splits bytes into lines by the LineReader rule; the pure core of reading.
class LineScanner {
 public:
  explicit LineScanner(std::string_view bytes);
  bool AtEnd() const;
  std::string Next();

 private:
  std::string_view rest_;
};

}  // namespace sgpt
