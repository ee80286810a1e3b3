/*
 * Finds host files from DOS paths and reads, replaces or appends to them, reporting failures as
 * DosError. Resolve walks the path one directory at a time through FindEntry, and reading and
 * writing start from the host path it returns. Reading takes the whole file into memory before
 * handing out lines; both ways of writing share WriteFile and differ in one open flag. After a
 * failed system call errno is copied at once, because building the message could change it.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_error.h"
#include "platform/dos_files.h"

namespace sgpt {
namespace {

// Owns one descriptor, so that it is closed also when Fail throws. A negative value means there is
// nothing to close.
class UniqueFd {
 public:
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const { return fd_; }
  // Closes now and reports the close's own failure (0 when none): a full
  // disk on a network file system may show only here.
  int Close() {
    int fd = fd_;
    // Cleared first so that the destructor does not close the same number again, when it may
    // already belong to another file.
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

// An empty `hostPath` and an `err` of 0 drop their part of the message: a bad name gives just
// "resolve A*B".
[[noreturn]] void Fail(int code, std::string_view action, std::string_view dosPath,
                       const std::string& hostPath, int err) {
  std::string what = std::string(action) + " " + std::string(dosPath);
  if (!hostPath.empty()) what += " (" + hostPath + ")";
  if (err != 0) what += std::string(": ") + std::strerror(err);
  throw DosError(code, what, std::string(dosPath));
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters DOS refuses in a file name; the drive colon is checked apart.
bool IsForbidden(char c) {
  // Without the cast, bytes from 128 up would be negative where char is signed, and would be
  // refused as control characters.
  if (static_cast<unsigned char>(c) < 32) return true;
  switch (c) {
    case '*':
    case '?':
    case '"':
    case '<':
    case '>':
    case '|':
    case ':':
      return true;
    default:
      return false;
  }
}

// Folds ASCII letters only ('a', 97, becomes 'A', 65), whatever the locale; bytes from 128 up must
// match exactly.
char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// The entry of `dir` that `name` stands for: the name itself when it exists,
// else a case-insensitive match (the smallest in byte order when there are
// several, so that the choice does not depend on the directory's order).
std::optional<std::string> FindEntry(const std::string& dir, std::string_view name,
                                     std::string_view dosPath) {
  std::string exact = Join(dir, name);
  struct stat st;
  if (::lstat(exact.c_str(), &st) == 0) return std::string(name);
  int err = errno;
  if (err == ENOTDIR) Fail(error_code::kPathNotFound, "resolve", dosPath, exact, err);
  // Only a name that does not exist goes on to the directory scan.
  if (err != ENOENT) Fail(ErrorCodeFromErrno(err), "resolve", dosPath, exact, err);

  UniqueDir entries(::opendir(dir.c_str()));
  if (!entries) {
    err = errno;
    int code = (err == ENOENT || err == ENOTDIR) ? error_code::kPathNotFound
                                                 : ErrorCodeFromErrno(err);
    Fail(code, "resolve", dosPath, dir, err);
  }
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(entries.get())) {
    std::string_view candidate = entry->d_name;
    // With Door.sys and DOOR.sys both present, door.sys finds DOOR.sys, since 'O' (79) sorts
    // before 'o' (111).
    if (SameIgnoringCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

// Holds the whole file; the scanner walks it once.
class FileLineReader : public LineReader {
 public:
  FileLineReader(std::string bytes, std::string_view dosPath)
      : bytes_(std::move(bytes)), dosPath_(dosPath), scanner_(bytes_) {}
  // A copy's scanner would still view the bytes of the reader it was copied from.
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  bool AtEnd() override { return scanner_.AtEnd(); }
  std::string ReadLine() override {
    if (scanner_.AtEnd())
      Fail(error_code::kInputPastEnd, "read past the end of", dosPath_, "", 0);
    return scanner_.Next();
  }

 private:
  // Must stay declared ahead of scanner_, which is built over a view of these bytes.
  std::string bytes_;
  std::string dosPath_;
  LineScanner scanner_;
};

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

// Opens `hostPath` for writing with `flags` and writes `bytes` with one
// write(2); a short write goes on with the rest.
void WriteFile(std::string_view dosPath, const std::string& hostPath, int flags,
               std::string_view bytes) {
  std::string_view action = (flags & O_APPEND) ? "append" : "create";
  UniqueFd fd(::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644));
  if (fd.get() < 0) {
    int err = errno;
    // The directories were found a moment ago; one that is gone now is a
    // missing path, not a missing file.
    int code = err == ENOENT ? error_code::kPathNotFound : ErrorCodeFromErrno(err);
    Fail(code, action, dosPath, hostPath, err);
  }
  // With no bytes the loop is skipped, yet the open has already created the file or, under
  // O_TRUNC, emptied it.
  while (!bytes.empty()) {
    ssize_t written = ::write(fd.get(), bytes.data(), bytes.size());
    if (written < 0) {
      int err = errno;
      if (err == EINTR) continue;
      Fail(ErrorCodeFromErrno(err), action, dosPath, hostPath, err);
    }
    // Trying again after a write that took nothing could loop forever.
    if (written == 0) Fail(error_code::kPathFileAccess, action, dosPath, hostPath, 0);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  // Closed by hand because the destructor would drop the error.
  if (int err = fd.Close(); err != 0) {
    Fail(ErrorCodeFromErrno(err), action, dosPath, hostPath, err);
  }
}

}  // namespace

// The working directory is read once here, so a later chdir does not move relative paths, unless
// the lookup failed and left ".".
HostDosFiles::HostDosFiles(std::string root, std::string current)
    : root_(root.empty() ? "/" : std::move(root)),
      current_(current.empty() ? CurrentDirectory() : std::move(current)) {}

// With root "/", `C:\DOORS\door.sys` loses its drive and splits into DOORS and door.sys; if the
// disk holds doors/DOOR.SYS, the result is /doors/DOOR.SYS.
std::string HostDosFiles::Resolve(std::string_view dosPath) const {
  std::string_view rest = dosPath;
  std::string dir = current_;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    // Drive letters all share one root, and `C:door.sys` starts there too, even without a
    // separator.
    dir = root_;
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (IsForbidden(c)) Fail(error_code::kBadFileName, "resolve", dosPath, "", 0);
  }
  // A path ending in a separator names no file. Refusing it here also guarantees at least one
  // component for the back() below.
  if (rest.empty() || IsSeparator(rest.back())) {
    Fail(error_code::kBadFileName, "resolve", dosPath, "", 0);
  }
  if (IsSeparator(rest.front())) dir = root_;

  std::vector<std::string_view> components;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    // Empty pieces from a leading or doubled separator are skipped.
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> found = FindEntry(dir, components[i], dosPath);
    if (!found) {
      Fail(error_code::kPathNotFound, "resolve", dosPath, Join(dir, components[i]), 0);
    }
    dir = Join(dir, *found);
  }
  std::string_view name = components.back();
  // A missing last component is not an error here: the name is kept as written, so that writing
  // can create it and a read fails in its own open.
  return Join(dir, FindEntry(dir, name, dosPath).value_or(std::string(name)));
}

std::unique_ptr<LineReader> HostDosFiles::OpenForReading(std::string_view dosPath) {
  std::string hostPath = Resolve(dosPath);
  UniqueFd fd(::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    int err = errno;
    Fail(ErrorCodeFromErrno(err), "open", dosPath, hostPath, err);
  }
  // Opening a directory read-only succeeds on POSIX, so the type has to be checked separately.
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) {
    int err = errno;
    Fail(ErrorCodeFromErrno(err), "open", dosPath, hostPath, err);
  }
  // DOS refuses to open a directory as a file with a path/file access error.
  if (S_ISDIR(st.st_mode)) {
    Fail(error_code::kPathFileAccess, "open", dosPath, hostPath, EISDIR);
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      int err = errno;
      if (err == EINTR) continue;
      Fail(ErrorCodeFromErrno(err), "read", dosPath, hostPath, err);
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  // The reader owns the bytes and the descriptor closes on return, so later changes to the file
  // are not seen.
  return std::make_unique<FileLineReader>(std::move(bytes), dosPath);
}

void HostDosFiles::CreateOrReplace(std::string_view dosPath, std::string_view bytes) {
  WriteFile(dosPath, Resolve(dosPath), O_TRUNC, bytes);
}

void HostDosFiles::Append(std::string_view dosPath, std::string_view bytes) {
  WriteFile(dosPath, Resolve(dosPath), O_APPEND, bytes);
}

}  // namespace sgpt
