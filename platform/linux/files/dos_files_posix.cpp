#include "platform/linux/files/dos_files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/files/disk_calls_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/write_all_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_files.h"

namespace sgpt {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using UniqueDir = std::unique_ptr<DIR, DirCloser>;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Characters DOS refuses in a file name; the drive colon is checked apart.
bool IsForbidden(char c) {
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
  if (err == ENOTDIR)
    FailFileOperation(error_code::kPathNotFound, "resolve", dosPath, exact, err);
  if (err != ENOENT)
    FailFileOperation(ErrorCodeFromErrno(err), "resolve", dosPath, exact, err);

  UniqueDir entries(::opendir(dir.c_str()));
  if (!entries) {
    err = errno;
    int code = (err == ENOENT || err == ENOTDIR) ? error_code::kPathNotFound
                                                 : ErrorCodeFromErrno(err);
    FailFileOperation(code, "resolve", dosPath, dir, err);
  }
  std::optional<std::string> best;
  while (dirent* entry = ::readdir(entries.get())) {
    std::string_view candidate = entry->d_name;
    if (SameIgnoringCase(candidate, name) && (!best || candidate < *best)) {
      best = std::string(candidate);
    }
  }
  return best;
}

constexpr char kCtrlZ = 26;  // ends a DOS text file

// The high bit of each of the eight bytes at `bytes` that is below 27 (a
// byte of 128 and up never counts), and perhaps of bytes after the first such
// one, where the subtraction borrowed: the first byte marked (the lowest, in
// the little-endian order of the bytes) is always below 27.
uint64_t BytesBelow27(const char* bytes) {
  constexpr uint64_t kOnes = 0x0101010101010101;
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return (word - kOnes * 27) & ~word & (kOnes * 0x80);
}

// The first line end (CR, LF or Ctrl-Z) of bytes[from, to), or to. Every
// line end is below 27, so the bytes are tried sixteen at a time for one
// below 27: text passes in one test, and where such a byte is (a line end, a
// tab) the first of them is found from the test's bits.
size_t FindLineEnd(const char* bytes, size_t from, size_t to) {
  auto isLineEnd = [](char c) { return c == '\r' || c == '\n' || c == kCtrlZ; };
  size_t at = from;
  while (to - at >= 16) {
    const uint64_t front = BytesBelow27(bytes + at);
    const uint64_t back = BytesBelow27(bytes + at + 8);
    if ((front | back) == 0) {
      at += 16;
    } else if constexpr (std::endian::native == std::endian::little) {
      const size_t first = front != 0 ? at + std::countr_zero(front) / 8
                                      : at + 8 + std::countr_zero(back) / 8;
      if (isLineEnd(bytes[first])) return first;
      at = first + 1;
    } else {  // the first byte is the highest: a borrow may have marked it
      for (const size_t next = at + 16; at < next; ++at) {
        if (isLineEnd(bytes[at])) return at;
      }
    }
  }
  for (; at < to; ++at) {
    if (isLineEnd(bytes[at])) return at;
  }
  return to;
}

// Reads the file as the lines are asked for, through one fixed buffer, so
// that neither a huge file nor an endless line grows the door: a line keeps
// its first kMaxLineBytes bytes and the rest of it is skipped, as
// LineScanner does.
class FileLineReader : public LineReader {
 public:
  FileLineReader(UniqueFd fd, std::string_view dosPath, std::string hostPath)
      : fd_(std::move(fd)), dosPath_(dosPath), hostPath_(std::move(hostPath)) {}
  FileLineReader(const FileLineReader&) = delete;
  FileLineReader& operator=(const FileLineReader&) = delete;

  bool AtEnd() override { return !Peek(); }

  std::string_view ReadLineView() override {
    if (!Peek())
      FailFileOperation(error_code::kInputPastEnd, "read past the end of", dosPath_, "",
                        0);
    size_t at = FindLineEnd(buffer_.data(), begin_, end_);
    if (at < end_) {
      // The whole line is in the buffer: it is shown where it lies.
      const std::string_view line(buffer_.data() + begin_,
                                  std::min(at - begin_, kMaxLineBytes));
      begin_ = at;
      EndLineIfAt(buffer_[at]);
      return line;
    }
    return GatherLongLine(at);
  }

 private:
  // The line that starts at buffer_[begin_] and goes on past the buffer's
  // end (`at`), its bytes gathered in line_. Kept apart from the common
  // case, which then needs none of its registers.
  [[gnu::noinline]] std::string_view GatherLongLine(size_t at) {
    line_.clear();
    size_t length = 0;  // of the line as the file has it
    while (true) {
      const size_t run = at - begin_;
      line_.append(buffer_.data() + begin_, std::min(run, kMaxLineBytes - line_.size()));
      length += run;
      begin_ = at;
      if (length > kLongestSkippedLine) {
        ended_ = true;
        begin_ = end_ = 0;
        break;
      }
      if (at < end_) {
        EndLineIfAt(buffer_[at]);
        break;
      }
      if (!Peek()) break;
      at = FindLineEnd(buffer_.data(), begin_, end_);
    }
    return line_;
  }

  // Consumes the line end `c` found at the front of the buffer.
  void EndLineIfAt(char c) {
    if (c == kCtrlZ) {
      ended_ = true;
      end_ = begin_;
    } else if (c == '\r') {
      // A CR LF pair is one line end; its LF may be the next read's first.
      if (++begin_ == end_) {
        skipLineFeed_ = true;
      } else if (buffer_[begin_] == '\n') {
        ++begin_;
      }
    } else if (c == '\n') {
      ++begin_;
    }
  }

  // Whether a byte of a line is ready at buffer_[begin_], reading on when
  // the buffer is spent; false at the end of the file or at a Ctrl-Z.
  bool Peek() {
    if (begin_ == end_ && !ReadOn()) return false;
    if (buffer_[begin_] != kCtrlZ) return true;
    ended_ = true;
    end_ = begin_;
    return false;
  }

  // Fills the spent buffer, going past the LF of a CR LF pair whose CR was
  // the last one's last byte; false at the end of the file.
  [[gnu::noinline]] bool ReadOn() {
    if (!Refill()) return false;
    if (std::exchange(skipLineFeed_, false) && buffer_[begin_] == '\n' &&
        ++begin_ == end_)
      return Refill();
    return true;
  }

  bool Refill() {
    if (ended_) return false;
    while (true) {
      ssize_t got = ::read(fd_.get(), buffer_.data(), buffer_.size());
      if (got < 0) {
        int err = errno;
        if (err == EINTR) continue;
        FailFileOperation(ErrorCodeFromErrno(err), "read", dosPath_, hostPath_, err);
      }
      begin_ = 0;
      end_ = static_cast<size_t>(got);
      if (got == 0) ended_ = true;
      return got > 0;
    }
  }

  UniqueFd fd_;
  std::string dosPath_;
  std::string hostPath_;
  // Left unfilled: only what read() puts there is ever looked at, and a
  // zero-filled buffer would keep 64 kB of every door's memory resident.
  std::array<char, 65536> buffer_;
  size_t begin_ = 0;
  size_t end_ = 0;
  bool ended_ = false;
  bool skipLineFeed_ = false;
  // A line that runs on past the end of the buffer, the next read having
  // taken its place there.
  std::string line_;
};

std::string CurrentDirectory() {
  std::vector<char> buffer(PATH_MAX + 1);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

// Takes an exclusive lock on the whole file, waiting for it, so that doors
// on this machine and on others sharing the file take turns. The lock
// belongs to the open file, not the process, and goes with its last close.
// A file system that cannot lock still gets the append, as it always did.
void LockWholeFile(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  while (::fcntl(fd, F_OFD_SETLKW, &lock) != 0 && errno == EINTR) {
  }
}

// The errno of a failed written-data flush, which a full disk on a network
// file system may show only here; closing a duplicate flushes the data while
// the file and its lock stay open.
int FlushByClosingDuplicate(int fd) {
  int duplicate = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (duplicate < 0) return 0;
  return ::close(duplicate) == 0 ? 0 : errno;
}

// Writes over the file in place: a device, which cannot be renamed over, or
// something OpenChecked refuses.
void ReplaceInPlace(std::string_view dosPath, const std::string& hostPath,
                    std::string_view bytes) {
  struct stat st;
  UniqueFd fd =
      OpenChecked("create", dosPath, hostPath, O_WRONLY | O_CREAT | O_TRUNC, st);
  if (int err = WriteAll(fd.get(), bytes); err != 0) {
    FailWrite("create", dosPath, hostPath, err);
  }
  if (int err = fd.Close(); err != 0) {
    FailFileOperation(ErrorCodeFromErrno(err), "create", dosPath, hostPath, err);
  }
}

// Whether `name` is a new version of the file `base` that Replacement
// writes, "<base>.new<PID>-<N>", of a process that has ended.
bool IsLeftoverOfEndedRun(std::string_view name, std::string_view base) {
  const std::string prefix = std::string(base) + ".new";
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == name.size())
    return false;
  long pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + dash, pid);
  if (error != std::errc() || end != name.data() + dash || pid <= 0) return false;
  if (!std::all_of(name.begin() + dash + 1, name.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  // A process that lives, ours or another user's, may still be writing it.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes the new versions of `target` that runs killed in their write
// left beside it, as far as they are this user's own files.
void RemoveLeftoversOf(const std::string& target) {
  const size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : target.substr(0, slash);
  const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return;
  while (dirent* entry = ::readdir(listing)) {
    if (!IsLeftoverOfEndedRun(entry->d_name, base)) continue;
    const std::string path = directory + "/" + entry->d_name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        st.st_uid == ::geteuid())
      ::unlink(path.c_str());
  }
  ::closedir(listing);
}

// A new version of a file, written under a name of its own beside it and
// removed again unless it was renamed into place. The leftovers of runs
// that were killed in their write go first.
class Replacement {
 public:
  Replacement(DiskCalls& calls, std::string_view dosPath, std::string target)
      : calls_(calls), dosPath_(dosPath), target_(std::move(target)) {
    RemoveLeftoversOf(target_);
    // A name a run of this process id left behind is passed over.
    const std::string base = target_ + ".new" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; fd_.get() < 0; ++attempt) {
      path_ = base + std::to_string(attempt);
      fd_ =
          UniqueFd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (fd_.get() < 0 && (errno != EEXIST || attempt == 99)) {
        const int err = errno;
        path_.clear();
        FailFileOperation(
            err == ENOENT ? error_code::kPathNotFound : ErrorCodeFromErrno(err), "create",
            dosPath_, target_, err);
      }
    }
  }
  ~Replacement() {
    if (!path_.empty()) calls_.Remove(path_);
  }
  Replacement(const Replacement&) = delete;
  Replacement& operator=(const Replacement&) = delete;

  // The permissions and owner of the file replaced (an owner only root may
  // give is left as it is).
  void TakeOver(const struct stat& old) {
    if (::fchmod(fd_.get(), old.st_mode & 07777) != 0) Fail(errno);
    if (::fchown(fd_.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) Fail(errno);
  }
  // Writes and syncs the bytes, then renames the file over the target.
  void Commit(std::string_view bytes) {
    if (int err = WriteAllThrough(calls_, fd_.get(), bytes); err != 0) Fail(err);
    if (int err = ErrnoUnless(calls_.Sync(fd_.get())); err != 0) Fail(err);
    if (int err = fd_.Close(); err != 0) Fail(err);
    if (int err = ErrnoUnless(calls_.Rename(path_, target_)); err != 0) Fail(err);
    path_.clear();
    // The new file is in place; a directory that cannot be synced leaves it
    // there all the same.
    (void)SyncDirectoryOf(calls_, target_);
  }

 private:
  [[noreturn]] void Fail(int err) const { FailWrite("create", dosPath_, target_, err); }

  DiskCalls& calls_;
  std::string dosPath_;
  std::string target_;
  std::string path_;
  UniqueFd fd_;
};

// Replaces a file so that a full disk, a crash or a kill at any moment
// leaves the old file or the new one whole, never a part of either: the new
// one is written beside it, synced and renamed over it, with the old one's
// permissions. A device is written as it is; a link is followed to the file
// it leads to.
void Replace(DiskCalls& calls, std::string_view dosPath, const std::string& hostPath,
             std::string_view bytes) {
  struct stat old;
  if (::stat(hostPath.c_str(), &old) != 0) {
    struct stat link;
    // A link that leads nowhere yet is written through, as it always was.
    if (::lstat(hostPath.c_str(), &link) == 0)
      return ReplaceInPlace(dosPath, hostPath, bytes);
    Replacement(calls, dosPath, hostPath).Commit(bytes);
    return;
  }
  if (!S_ISREG(old.st_mode)) return ReplaceInPlace(dosPath, hostPath, bytes);
  std::string target = hostPath;
  if (char* real = ::realpath(hostPath.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  // A file the SysOp made read-only stays so, as when it was written in place.
  if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
    const int err = errno;
    FailFileOperation(ErrorCodeFromErrno(err), "create", dosPath, target, err);
  }
  Replacement replacement(calls, dosPath, target);
  replacement.TakeOver(old);
  replacement.Commit(bytes);
}

// Appends under the lock. The size is noted first; when the write fails or
// falls short, the file is cut back to it, so that no torn entry stays for
// the next one to follow.
void AppendLocked(std::string_view dosPath, const std::string& hostPath,
                  std::string_view bytes) {
  struct stat st;
  UniqueFd fd =
      OpenChecked("append", dosPath, hostPath, O_WRONLY | O_CREAT | O_APPEND, st);
  bool regular = S_ISREG(st.st_mode);
  off_t sizeBefore = 0;
  if (regular) {
    LockWholeFile(fd.get());
    if (::fstat(fd.get(), &st) != 0) {
      int err = errno;
      FailFileOperation(ErrorCodeFromErrno(err), "append", dosPath, hostPath, err);
    }
    sizeBefore = st.st_size;
  }
  int err = WriteAll(fd.get(), bytes);
  if (err == 0 && regular) err = FlushByClosingDuplicate(fd.get());
  if (err != 0) {
    if (regular) {
      while (::ftruncate(fd.get(), sizeBefore) != 0 && errno == EINTR) {
      }
    }
    FailWrite("append", dosPath, hostPath, err);
  }
  if (int closeErr = fd.Close(); closeErr != 0) {
    FailFileOperation(ErrorCodeFromErrno(closeErr), "append", dosPath, hostPath,
                      closeErr);
  }
}

}  // namespace

[[noreturn]] void FailFileOperation(int code, std::string_view action,
                                    std::string_view dosPath, const std::string& hostPath,
                                    int err) {
  std::string what = std::string(action) + " " + std::string(dosPath);
  if (!hostPath.empty()) what += " (" + hostPath + ")";
  if (err != 0) what += std::string(": ") + std::strerror(err);
  throw DosError(code, what, std::string(dosPath));
}

[[noreturn]] void FailWrite(std::string_view action, std::string_view dosPath,
                            const std::string& hostPath, int err) {
  if (err == kNothingWritten)
    FailFileOperation(error_code::kPathFileAccess, action, dosPath, hostPath, 0);
  FailFileOperation(ErrorCodeFromErrno(err), action, dosPath, hostPath, err);
}

UniqueFd OpenChecked(std::string_view action, std::string_view dosPath,
                     const std::string& hostPath, int flags, struct stat& st) {
  bool writing = (flags & O_ACCMODE) != O_RDONLY;
  UniqueFd fd(::open(hostPath.c_str(), flags | O_NONBLOCK | O_CLOEXEC, 0644));
  if (fd.get() < 0) {
    int err = errno;
    // The directories were found a moment ago; one that is gone now is a
    // missing path, not a missing file.
    int code =
        writing && err == ENOENT ? error_code::kPathNotFound : ErrorCodeFromErrno(err);
    FailFileOperation(code, action, dosPath, hostPath, err);
  }
  if (::fstat(fd.get(), &st) != 0) {
    int err = errno;
    FailFileOperation(ErrorCodeFromErrno(err), action, dosPath, hostPath, err);
  }
  if (!S_ISREG(st.st_mode) && !(writing && S_ISCHR(st.st_mode))) {
    FailFileOperation(error_code::kPathFileAccess, action, dosPath, hostPath,
                      S_ISDIR(st.st_mode) ? EISDIR : 0);
  }
  // A plain file reads and writes alike with or without O_NONBLOCK; a
  // device opened for writing must wait as the program expects.
  if (S_ISREG(st.st_mode)) return fd;
  int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    int err = errno;
    FailFileOperation(ErrorCodeFromErrno(err), action, dosPath, hostPath, err);
  }
  return fd;
}

HostDosFiles::HostDosFiles(std::string root, std::string current, DiskCalls* calls)
    : root_(root.empty() ? "/" : std::move(root)),
      current_(current.empty() ? CurrentDirectory() : std::move(current)),
      calls_(calls) {}

std::string HostDosFiles::Resolve(std::string_view dosPath) const {
  std::string_view rest = dosPath;
  std::string dir = current_;
  if (rest.size() >= 2 && rest[1] == ':' && IsLetter(rest[0])) {
    dir = root_;
    rest.remove_prefix(2);
  }
  for (char c : rest) {
    if (IsForbidden(c))
      FailFileOperation(error_code::kBadFileName, "resolve", dosPath, "", 0);
  }
  if (rest.empty() || IsSeparator(rest.back())) {
    FailFileOperation(error_code::kBadFileName, "resolve", dosPath, "", 0);
  }
  if (IsSeparator(rest.front())) dir = root_;

  std::vector<std::string_view> components;
  while (!rest.empty()) {
    size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    if (end > 0) components.push_back(rest.substr(0, end));
    rest.remove_prefix(end < rest.size() ? end + 1 : end);
  }
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::optional<std::string> found = FindEntry(dir, components[i], dosPath);
    if (!found) {
      FailFileOperation(error_code::kPathNotFound, "resolve", dosPath,
                        Join(dir, components[i]), 0);
    }
    dir = Join(dir, *found);
  }
  std::string_view name = components.back();
  return Join(dir, FindEntry(dir, name, dosPath).value_or(std::string(name)));
}

ByteSource HostDosFiles::OpenBytes(std::string_view dosPath) const {
  std::string hostPath = Resolve(dosPath);
  struct stat st;
  auto fd =
      std::make_shared<UniqueFd>(OpenChecked("open", dosPath, hostPath, O_RDONLY, st));
  return
      [fd, dosPath = std::string(dosPath), hostPath](std::span<char> buffer) -> size_t {
        while (true) {
          ssize_t got = ::read(fd->get(), buffer.data(), buffer.size());
          if (got >= 0) return static_cast<size_t>(got);
          int err = errno;
          if (err != EINTR) {
            FailFileOperation(ErrorCodeFromErrno(err), "read", dosPath, hostPath, err);
          }
        }
      };
}

std::unique_ptr<LineReader> HostDosFiles::OpenForReading(std::string_view dosPath) {
  std::string hostPath = Resolve(dosPath);
  struct stat st;
  UniqueFd fd = OpenChecked("open", dosPath, hostPath, O_RDONLY, st);
  return std::make_unique<FileLineReader>(std::move(fd), dosPath, std::move(hostPath));
}

void HostDosFiles::CreateOrReplace(std::string_view dosPath, std::string_view bytes) {
  DiskCalls system;
  Replace(calls_ != nullptr ? *calls_ : system, dosPath, Resolve(dosPath), bytes);
}

void HostDosFiles::Append(std::string_view dosPath, std::string_view bytes) {
  AppendLocked(dosPath, Resolve(dosPath), bytes);
}

}  // namespace sgpt
