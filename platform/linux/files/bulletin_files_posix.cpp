#include "platform/linux/files/bulletin_files_posix.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/linux/files/disk_calls_posix.h"
#include "platform/linux/files/dos_files_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/linux/write_all_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/wait.h"
#include "services/bulletin_intent.h"

namespace sgpt {

namespace {

// The lock is polled, so that the wait can watch the hang-up signal; a
// change to the lock file (its holder clearing it and letting go) ends a
// pause early, and the pause grows to a tenth of a second, which a SysOp
// never notices, for a holder that lets go without touching the file.
constexpr std::chrono::milliseconds kFirstPause{2};
constexpr std::chrono::milliseconds kLongestPause{100};
// A lock file longer than this holds no record of ours.
constexpr size_t kMostIntentBytes = size_t{1} << 20;

// One bulletin of the pair; an empty host path: the pair has no such file.
struct Target {
  std::string dosPath;
  std::string hostPath;
  bool present() const { return !hostPath.empty(); }
};

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

int WriteAllAtThrough(BulletinDiskCalls& calls, int fd, std::string_view bytes,
                      off_t at) {
  while (!bytes.empty()) {
    const ssize_t written = calls.WriteAt(fd, bytes.data(), bytes.size(), at);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return kNothingWritten;
    bytes.remove_prefix(static_cast<size_t>(written));
    at += written;
  }
  return 0;
}

// The file a rewrite of the bulletin at `path` replaces: a link is left in
// place, and the file it names is the one replaced.
std::string ReplacedPath(const std::string& path) {
  struct stat st;
  std::array<char, PATH_MAX> real{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) ||
      ::realpath(path.c_str(), real.data()) == nullptr) {
    return path;
  }
  return real.data();
}

// Up to `size` bytes of the file from `at` on.
std::string ReadAt(int fd, uint64_t at, uint64_t size, const std::string& path) {
  std::string bytes(size, '\0');
  size_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) FailWrite("read", path, path, errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// Opens for reading and writing at the end, creating the file when missing
// (`created` says so).
UniqueFd OpenForAppend(std::string_view dosPath, const std::string& hostPath,
                       bool& created, struct stat& st) {
  created = !Exists(hostPath);
  return OpenChecked("append to", dosPath, hostPath, O_RDWR | O_CREAT | O_APPEND, st);
}

// Waits for the exclusive lock of whole files, all with one limit counted
// from the start of the first wait.
class LockWaiter {
 public:
  explicit LockWaiter(const BulletinLockWait& wait)
      : wait_(wait), start_(wait.clock.TimeOfDaySeconds()) {}

  // False when the host hung up while the lock was held by another.
  bool Take(int fd, std::string_view dosPath, const std::string& hostPath) {
    std::chrono::milliseconds pause = kFirstPause;
    bool watching = false;
    while (!TryLock(fd)) {
      if (!waited_ && wait_.beforeWaiting) wait_.beforeWaiting();
      waited_ = true;
      if (wait_.hangUp.Raised()) return false;
      if (wait_.clock.TimeOfDaySeconds() - start_ >= wait_.limit.count()) {
        FailFileOperation(error_code::kPathFileAccess, "wait for the lock of", dosPath,
                          hostPath, EAGAIN);
      }
      if (!watching) Watch(fd);
      watching = true;
      const int watched[] = {wait_.hangUp.WaitDescriptor(), changes_.get()};
      const WaitResult result = wait_.wait.WaitForInput(watched, pause);
      if (result.Readable(0)) wait_.hangUp.NoteInputReady();
      // A change may come just before the lock is free (a holder killed
      // between its last write and its close): the next pause is short.
      pause = result.Readable(1) && DrainChanges() ? kFirstPause
                                                   : std::min(pause * 2, kLongestPause);
    }
    return true;
  }

 private:
  // Watches the file open at `fd` (not whatever its name holds by now), in
  // place of the one watched before. Without a watch the wait only polls.
  void Watch(int fd) {
    if (changes_.get() < 0)
      changes_ = UniqueFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (changes_.get() < 0) return;
    if (watch_ >= 0) ::inotify_rm_watch(changes_.get(), watch_);
    const std::string open = "/proc/self/fd/" + std::to_string(fd);
    watch_ = ::inotify_add_watch(
        changes_.get(), open.c_str(),
        IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF);
  }

  // Reads every pending change, so that the next wait sleeps until a new
  // one; true when there was any.
  bool DrainChanges() {
    alignas(inotify_event) std::array<char, 4096> events;
    bool any = false;
    while (true) {
      const ssize_t n = ::read(changes_.get(), events.data(), events.size());
      if (n > 0) {
        any = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      return any;
    }
  }

  // A file system that cannot lock at all lets the holder through, as it
  // always did.
  static bool TryLock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    while (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      if (errno == EINTR) continue;
      return errno != EAGAIN && errno != EACCES;
    }
    return true;
  }

  BulletinLockWait wait_;
  bool waited_ = false;
  int64_t start_;
  // Made at the first wait, so that a lock taken at once costs nothing more.
  UniqueFd changes_;
  int watch_ = -1;
};

// Streams a bulletin that was opened under the lock.
class FileByteReader : public ByteReader {
 public:
  FileByteReader(UniqueFd fd, std::string dosPath)
      : fd_(std::move(fd)), dosPath_(std::move(dosPath)) {}
  size_t Read(std::span<char> buffer) override {
    if (fd_.get() < 0) return 0;
    while (true) {
      const ssize_t n = ::read(fd_.get(), buffer.data(), buffer.size());
      if (n >= 0) return static_cast<size_t>(n);
      if (errno != EINTR) FailWrite("read", dosPath_, "", errno);
    }
  }

 private:
  UniqueFd fd_;
  std::string dosPath_;
};

// A new version of a bulletin, written beside it under a name of its own.
class NewVersion : public ByteWriter {
 public:
  NewVersion(BulletinDiskCalls& calls, std::string dosPath, std::string target)
      : calls_(calls),
        dosPath_(std::move(dosPath)),
        target_(std::move(target)),
        path_(HostBulletinFiles::NewVersionName(target_)) {
    struct stat old;
    const bool replacing = ::stat(target_.c_str(), &old) == 0;
    struct stat st;
    // Made anew, never through a link someone left under this name.
    calls_.Remove(path_);
    fd_ = OpenChecked("rewrite", dosPath_, path_,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, st);
    if (replacing) {
      // The new file takes the old one's place, and its permissions and
      // owner with it (an owner only root may give is left as it is).
      if (::fchmod(fd_.get(), old.st_mode & 07777) != 0) Fail(errno);
      if (::fchown(fd_.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM) {
        Fail(errno);
      }
    }
  }
  ~NewVersion() override {
    if (!owned_) ::unlink(path_.c_str());
  }
  NewVersion(const NewVersion&) = delete;
  NewVersion& operator=(const NewVersion&) = delete;

  void Write(std::string_view bytes) override {
    if (int err = WriteAllThrough(calls_, fd_.get(), bytes); err != 0) Fail(err);
  }
  // Synced and closed: from here it is the intent record's to finish.
  void Seal() {
    if (int err = ErrnoUnless(calls_.Sync(fd_.get())); err != 0) Fail(err);
    if (int err = fd_.Close(); err != 0) Fail(err);
  }
  void HandOver() { owned_ = true; }
  const std::string& path() const { return path_; }
  const std::string& target() const { return target_; }

 private:
  [[noreturn]] void Fail(int err) const { FailWrite("rewrite", dosPath_, path_, err); }

  BulletinDiskCalls& calls_;
  std::string dosPath_;
  std::string target_;
  std::string path_;
  UniqueFd fd_;
  bool owned_ = false;
};

// A bulletin opened for an append.
struct AppendFile {
  const Target* target;
  std::string_view entry;
  UniqueFd fd;
  bool regular = false;
  bool created = false;
  uint64_t size = 0;
};

class HostLockedBulletins : public LockedBulletins {
 public:
  HostLockedBulletins(BulletinDiskCalls& calls, UniqueFd lock, Target lockFile,
                      std::array<Target, 2> targets)
      : calls_(calls),
        lock_(std::move(lock)),
        lockFile_(std::move(lockFile)),
        targets_(std::move(targets)) {}
  ~HostLockedBulletins() override {
    // The new versions not handed over go while the lock is held.
    for (std::unique_ptr<NewVersion>& slot : rewrites_) slot.reset();
    // Given up before the close, so that a waiter woken by the close finds
    // the lock free.
    struct flock unlock {};
    unlock.l_type = F_UNLCK;
    unlock.l_whence = SEEK_SET;
    ::fcntl(lock_.get(), F_OFD_SETLK, &unlock);
  }
  HostLockedBulletins(const HostLockedBulletins&) = delete;
  HostLockedBulletins& operator=(const HostLockedBulletins&) = delete;

  // Finishes what the last holder left, or undoes it, then clears its
  // record.
  void Recover() {
    struct stat st;
    if (::fstat(lock_.get(), &st) != 0) {
      FailWrite("lock", lockFile_.dosPath, lockFile_.hostPath, errno);
    }
    if (st.st_size > 0) {
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      const std::string record = size > kMostIntentBytes
                                     ? std::string()
                                     : ReadAt(lock_.get(), 0, size, lockFile_.hostPath);
      std::optional<BulletinIntent> intent = DecodeBulletinIntent(record);
      if (intent && OfThisPair(*intent)) {
        if (intent->kind == BulletinIntent::Kind::kAppend) {
          FinishAppend(*intent);
        } else {
          FinishRewrite(*intent);
        }
      }
      // A torn record was being written when its holder stopped: no
      // bulletin had been touched.
      ClearIntent();
    }
    for (const Target& target : targets_) {
      // What a rewrite left unrecorded; nobody else writes these names.
      if (target.present()) {
        calls_.Remove(HostBulletinFiles::NewVersionName(ReplacedPath(target.hostPath)));
      }
    }
  }

  void Append(std::string_view ansiEntry, std::string_view plainEntry) override {
    const std::array<std::string_view, 2> entries = {ansiEntry, plainEntry};
    std::vector<AppendFile> files;
    try {
      for (size_t i = 0; i < targets_.size(); ++i) {
        if (!targets_[i].present()) continue;
        AppendFile& file = files.emplace_back(AppendFile{&targets_[i], entries[i]});
        struct stat st;
        file.fd =
            OpenForAppend(file.target->dosPath, file.target->hostPath, file.created, st);
        file.regular = S_ISREG(st.st_mode);
        file.size = static_cast<uint64_t>(st.st_size);
      }
      BulletinIntent intent{BulletinIntent::Kind::kAppend, {}};
      for (const AppendFile& file : files) {
        if (file.regular) {
          intent.files.push_back(
              {file.target->hostPath, file.size, std::string(file.entry)});
        }
      }
      RecordIntent(intent);
      for (AppendFile& file : files) WriteEntry(intent, file);
      for (AppendFile& file : files) SyncEntry(intent, file);
      ClearIntent();
    } catch (const DosError&) {
      // Files this append created hold nothing now: they go too.
      for (const AppendFile& file : files) {
        struct stat st;
        if (file.created && file.fd.get() >= 0 && ::fstat(file.fd.get(), &st) == 0 &&
            st.st_size == 0) {
          ::unlink(file.target->hostPath.c_str());
        }
      }
      throw;
    }
  }

  std::unique_ptr<ByteReader> Read(Bulletin which) override {
    const Target& target = TargetOf(which);
    UniqueFd fd;
    if (target.present() && Exists(target.hostPath)) {
      struct stat st;
      fd = OpenChecked("read", target.dosPath, target.hostPath, O_RDONLY, st);
    }
    return std::make_unique<FileByteReader>(std::move(fd), target.dosPath);
  }

  ByteWriter& Rewrite(Bulletin which) override {
    const Target& target = TargetOf(which);
    if (!target.present()) {
      FailFileOperation(error_code::kBadFileName, "rewrite", target.dosPath, "", 0);
    }
    std::unique_ptr<NewVersion>& slot = rewrites_[static_cast<size_t>(which)];
    slot.reset();
    slot = std::make_unique<NewVersion>(calls_, target.dosPath,
                                        ReplacedPath(target.hostPath));
    return *slot;
  }

  void Commit() override {
    BulletinIntent intent{BulletinIntent::Kind::kRewrite, {}};
    std::vector<std::unique_ptr<NewVersion>> versions;
    for (std::unique_ptr<NewVersion>& slot : rewrites_) {
      if (slot) versions.push_back(std::move(slot));
    }
    if (versions.empty()) return;
    for (const std::unique_ptr<NewVersion>& version : versions) {
      version->Seal();
      intent.files.push_back({version->target(), 0, version->path()});
    }
    RecordIntent(intent);
    // From here a failure leaves the record for the next holder to finish.
    for (const std::unique_ptr<NewVersion>& version : versions) version->HandOver();
    FinishRewrite(intent);
    ClearIntent();
  }

 private:
  const Target& TargetOf(Bulletin which) const {
    return targets_[static_cast<size_t>(which)];
  }

  // Whether every file the record names is one of this pair's: whoever may
  // write a bulletin may write the lock file too, and a record must not be
  // able to send the next holder to any other file.
  bool OfThisPair(const BulletinIntent& intent) const {
    return std::ranges::all_of(intent.files, [&](const BulletinIntent::File& file) {
      return std::ranges::any_of(targets_, [&](const Target& target) {
        if (!target.present()) return false;
        if (intent.kind == BulletinIntent::Kind::kAppend)
          return file.path == target.hostPath;
        return file.path == ReplacedPath(target.hostPath) &&
               file.bytes == HostBulletinFiles::NewVersionName(file.path);
      });
    });
  }

  void RecordIntent(const BulletinIntent& intent) {
    int err = WriteAllAtThrough(calls_, lock_.get(), EncodeBulletinIntent(intent), 0);
    if (err == 0) err = ErrnoUnless(calls_.Sync(lock_.get()));
    if (err != 0) {
      ClearIntent();
      FailWrite("record the change in", lockFile_.dosPath, lockFile_.hostPath, err);
    }
  }

  // A record left behind when this fails only makes the next holder look
  // at files that are already whole.
  void ClearIntent() { calls_.Truncate(lock_.get(), 0); }

  void WriteEntry(const BulletinIntent& intent, const AppendFile& file) {
    if (int err = WriteAllThrough(calls_, file.fd.get(), file.entry); err != 0) {
      UndoAppend(intent);
      FailWrite("append to", file.target->dosPath, file.target->hostPath, err);
    }
  }

  void SyncEntry(const BulletinIntent& intent, const AppendFile& file) {
    if (!file.regular) return;
    int err = ErrnoUnless(calls_.Sync(file.fd.get()));
    if (err == 0 && file.created) err = SyncDirectoryOf(calls_, file.target->hostPath);
    if (err != 0) {
      UndoAppend(intent);
      FailWrite("append to", file.target->dosPath, file.target->hostPath, err);
    }
  }

  // Completes the entry in every file that holds a part of it or none.
  void FinishAppend(const BulletinIntent& intent) {
    for (const BulletinIntent::File& file : intent.files) {
      bool created = false;
      struct stat st;
      if (file.oldSize > 0 && !Exists(file.path)) continue;  // not ours any more
      UniqueFd fd = OpenForAppend(file.path, file.path, created, st);
      if (!S_ISREG(st.st_mode)) continue;
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      const AppendRepair repair = PlanAppendRepair(
          file.oldSize, file.bytes, size,
          size > file.oldSize
              ? ReadAt(fd.get(), file.oldSize, file.bytes.size(), file.path)
              : std::string());
      if (repair.action == AppendRepair::Action::kLeave) continue;
      int err = 0;
      if (repair.action == AppendRepair::Action::kWriteRest) {
        err = WriteAllThrough(calls_, fd.get(),
                              std::string_view(file.bytes).substr(repair.written));
      }
      if (err == 0) err = ErrnoUnless(calls_.Sync(fd.get()));
      if (err == 0 && created) err = SyncDirectoryOf(calls_, file.path);
      if (err != 0) {
        UndoAppend(intent);
        FailWrite("finish an append to", file.path, file.path, err);
      }
    }
  }

  // Cuts every file that holds the entry, or a part of it, back to its old
  // size. The record is cleared only when every file is as it was.
  void UndoAppend(const BulletinIntent& intent) {
    bool undone = true;
    for (const BulletinIntent::File& file : intent.files) {
      UniqueFd fd(::open(file.path.c_str(), O_RDWR | O_CLOEXEC));
      struct stat st;
      if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        undone = undone && errno == ENOENT;
        continue;
      }
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      if (size <= file.oldSize) continue;
      const AppendRepair repair =
          PlanAppendRepair(file.oldSize, file.bytes, size,
                           ReadAt(fd.get(), file.oldSize, file.bytes.size(), file.path));
      if (repair.action == AppendRepair::Action::kLeave) continue;
      undone = undone &&
               calls_.Truncate(fd.get(), static_cast<off_t>(file.oldSize)) == 0 &&
               calls_.Sync(fd.get()) == 0;
    }
    if (undone) ClearIntent();
  }

  // Puts each recorded new version in place; one that is gone was put in
  // place already.
  void FinishRewrite(const BulletinIntent& intent) {
    for (const BulletinIntent::File& file : intent.files) {
      if (!Exists(file.bytes)) continue;
      int err = ErrnoUnless(calls_.Rename(file.bytes, file.path));
      if (err == 0) err = SyncDirectoryOf(calls_, file.path);
      if (err != 0) FailWrite("replace", file.path, file.bytes, err);
    }
  }

  BulletinDiskCalls& calls_;
  UniqueFd lock_;
  Target lockFile_;
  std::array<Target, 2> targets_;
  std::array<std::unique_ptr<NewVersion>, 2> rewrites_;
};

// Opens the lock file, creating it with the bulletin's permissions when
// missing (`created`).
UniqueFd OpenLockFile(BulletinDiskCalls& calls, const Target& lockFile,
                      const std::string& bulletin, struct stat& st) {
  const bool created = !Exists(lockFile.hostPath);
  // A link or a device in its place is refused: the record is written there.
  UniqueFd fd = OpenChecked("lock", lockFile.dosPath, lockFile.hostPath,
                            O_RDWR | O_CREAT | O_NOFOLLOW, st);
  if (!S_ISREG(st.st_mode)) {
    FailFileOperation(error_code::kPathFileAccess, "lock", lockFile.dosPath,
                      lockFile.hostPath, 0);
  }
  if (created) {
    struct stat model;
    if (::stat(bulletin.c_str(), &model) == 0 && S_ISREG(model.st_mode)) {
      // Every door that may write the bulletin must be able to lock it.
      ::fchmod(fd.get(), (model.st_mode & 0666) | S_IRUSR | S_IWUSR);
    }
    if (int err = SyncDirectoryOf(calls, lockFile.hostPath); err != 0) {
      FailWrite("lock", lockFile.dosPath, lockFile.hostPath, err);
    }
  }
  return fd;
}

// Whether `fd` is still the file at `path`: a lock file removed or replaced
// while its lock was awaited locks nothing.
bool StillAt(int fd, const std::string& path) {
  struct stat open;
  struct stat named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

}  // namespace

HostBulletinFiles::HostBulletinFiles(const HostDosFiles& files)
    : files_(files), calls_(ownCalls_) {}

HostBulletinFiles::HostBulletinFiles(const HostDosFiles& files, BulletinDiskCalls& calls)
    : files_(files), calls_(calls) {}

std::string HostBulletinFiles::LockFileName(std::string_view bulletin) {
  return std::string(bulletin) + ".lock";
}

std::string HostBulletinFiles::NewVersionName(std::string_view bulletin) {
  return std::string(bulletin) + ".sgpt-new";
}

std::unique_ptr<LockedBulletins> HostBulletinFiles::Lock(std::string_view ansiPath,
                                                         std::string_view plainPath,
                                                         const BulletinLockWait& wait) {
  std::array<Target, 2> targets;
  const std::array<std::string_view, 2> paths = {ansiPath, plainPath};
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i].empty()) targets[i] = {std::string(paths[i]), files_.Resolve(paths[i])};
  }
  const Target& key = targets[0].present() ? targets[0] : targets[1];
  if (!key.present()) FailFileOperation(error_code::kBadFileName, "lock", "", "", 0);
  const Target lockFile{LockFileName(key.dosPath), LockFileName(key.hostPath)};

  LockWaiter waiter(wait);
  while (true) {
    struct stat st;
    UniqueFd lock = OpenLockFile(calls_, lockFile, key.hostPath, st);
    if (!waiter.Take(lock.get(), lockFile.dosPath, lockFile.hostPath)) return nullptr;
    if (!StillAt(lock.get(), lockFile.hostPath)) continue;
    auto held =
        std::make_unique<HostLockedBulletins>(calls_, std::move(lock), lockFile, targets);
    held->Recover();
    return held;
  }
}

}  // namespace sgpt
