#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace sgpt {

// No line of a real file comes near this length; a longer one keeps its
// first kMaxLineBytes bytes and the rest of it is skipped up to its line end,
// so that no file can make a line grow without bound and a long line never
// moves the lines after it.
inline constexpr size_t kMaxLineBytes = 4096;
// A line that runs on this far without a line end is not text: the file is
// taken to end with it, so that a file with no line end (a huge sparse one)
// is not read through to its end for one line.
inline constexpr size_t kLongestSkippedLine = size_t{1} << 20;

// Reads a text file line by line, as the lines are asked for (a reader holds
// no more than one line and a buffer, whatever the file's size). A line ends
// at CR LF, at a lone LF or at a lone CR; the line end is not part of the
// line. A Ctrl-Z (26) ends the file, as DOS text files do. A last line
// without a line end is still a line. A line longer than kMaxLineBytes is
// cut there, the rest of it skipped (the file ends when it runs past
// kLongestSkippedLine).
class LineReader {
 public:
  virtual ~LineReader() = default;
  virtual bool AtEnd() = 0;
  // The next line; throws DosError 62 (input past end of file) at the end.
  std::string ReadLine() { return std::string(ReadLineView()); }
  // The same, as a view into the reader's own buffer that holds until the
  // next call on the reader, so that reading a file line by line copies and
  // allocates nothing per line.
  virtual std::string_view ReadLineView() = 0;
};

// Files by DOS path. Abstract so tests can use a scratch directory and so the
// door never touches the file system directly. Every failure is thrown as a
// DosError with the door's error code (53 not found, 76 path not found,
// 64 bad name, 70 permission denied, 61 disk full, 75 anything else) and the
// DOS path concerned.
class DosFiles {
 public:
  virtual ~DosFiles() = default;
  virtual std::unique_ptr<LineReader> OpenForReading(std::string_view dosPath) = 0;
  // Creates the file or replaces its contents, in one write.
  virtual void CreateOrReplace(std::string_view dosPath, std::string_view bytes) = 0;
  // Appends the bytes at the end of the file (creating it when missing) in a
  // single write on a descriptor opened for appending, under an exclusive
  // lock on the file, so that entries that several processes append at the
  // same moment never interleave. A write that fails or falls short leaves
  // the file as it was before.
  virtual void Append(std::string_view dosPath, std::string_view bytes) = 0;
};

// A file's bytes in pieces: each call fills the front of the buffer and
// returns how many bytes it put there, 0 at the end of the file. Failures
// are thrown as DosError.
using ByteSource = std::function<size_t(std::span<char>)>;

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
