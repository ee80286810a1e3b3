#include "platform/linux/files/bulletin_files_posix.h"

#include <fcntl.h>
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
#include "platform/linux/files/lock_wait_posix.h"
#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/dos_error.h"
#include "services/bulletin_intent.h"

namespace sgpt {

namespace {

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

// Why a file a holder is to follow (a lock file and its record, a new
// version to put in place) cannot have been left by a program of this board;
// empty when it can. It must be a plain file of one name, belong to this
// program's user or to `owner` (the bulletins' owner), and be writable by
// nobody else: by its group only when that is `group`, the bulletins' group,
// whose members may write the bulletins anyway.
std::string Distrust(const struct stat& st, uid_t owner, gid_t group) {
  if (!S_ISREG(st.st_mode)) return "is not a plain file";
  if (st.st_nlink != 1) return "has another name (a hard link)";
  if (st.st_uid != ::geteuid() && st.st_uid != owner) {
    return "belongs to user " + std::to_string(st.st_uid) +
           ", neither this program's user nor the bulletins' owner";
  }
  if ((st.st_mode & S_IWOTH) != 0) return "may be written by any user";
  if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != group) {
    return "may be written by group " + std::to_string(st.st_gid) +
           ", not the bulletins' group";
  }
  return "";
}

// The owner and group a lock file beside `bulletin` may have: the
// bulletin's, or this program's while there is no bulletin yet.
std::pair<uid_t, gid_t> OwnersOf(const std::string& bulletin) {
  struct stat st;
  if (::stat(bulletin.c_str(), &st) == 0) return {st.st_uid, st.st_gid};
  return {::geteuid(), ::getegid()};
}

// Why a new version may not replace the bulletin at `path`; empty when it
// may: it belongs to the owner of the file it replaces (this program's user
// for a file that is not there) and nobody else may write it.
std::string ReplacementRefusal(const struct stat& version, const std::string& path) {
  const auto [owner, group] = OwnersOf(path);
  if (std::string why = Distrust(version, owner, group); !why.empty()) return why;
  if (version.st_uid != owner) {
    return "belongs to user " + std::to_string(version.st_uid) +
           ", not to the bulletin's owner, user " + std::to_string(owner);
  }
  return "";
}

// Opens for reading and writing at the end, creating the file when missing
// (`created` says so).
UniqueFd OpenForAppend(std::string_view dosPath, const std::string& hostPath,
                       bool& created, struct stat& st) {
  created = !Exists(hostPath);
  return OpenChecked("append to", dosPath, hostPath, O_RDWR | O_CREAT | O_APPEND, st);
}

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

// Whether every file the record names is one of the pair's: whoever may
// write a bulletin may write the lock file too, and a record must not be
// able to send the next holder to any other file.
bool OfPair(const BulletinIntent& intent, const std::array<Target, 2>& targets) {
  return std::ranges::all_of(intent.files, [&](const BulletinIntent::File& file) {
    return std::ranges::any_of(targets, [&](const Target& target) {
      if (!target.present()) return false;
      if (intent.kind == BulletinIntent::Kind::kAppend)
        return file.path == target.hostPath;
      return file.path == ReplacedPath(target.hostPath) &&
             file.bytes == HostBulletinFiles::NewVersionName(file.path);
    });
  });
}

// The record a lock file's bytes hold for the next holder. A commit follows
// its rewrite's first record: the last whole one holds, so that a commit
// torn by a power cut leaves the rewrite begun.
std::optional<BulletinIntent> LastWholeRecord(std::string_view bytes) {
  std::optional<BulletinIntent> intent;
  while (std::optional<BulletinIntent> next = DecodeBulletinIntent(bytes)) {
    bytes.remove_prefix(EncodeBulletinIntent(*next).size());
    intent = std::move(next);
  }
  return intent;
}

// A bulletin of a locked pair as it stands; a missing file reads as empty.
std::unique_ptr<ByteReader> ReadBulletin(const Target& target) {
  UniqueFd fd;
  if (target.present() && Exists(target.hostPath)) {
    struct stat st;
    fd = OpenChecked("read", target.dosPath, target.hostPath, O_RDONLY, st);
  }
  return std::make_unique<FileByteReader>(std::move(fd), target.dosPath);
}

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
  // Synced, its name too, and closed: from here it is the intent record's
  // to finish, and a record must never name a file a power cut can lose.
  void Seal() {
    if (int err = ErrnoUnless(calls_.Sync(fd_.get())); err != 0) Fail(err);
    if (int err = fd_.Close(); err != 0) Fail(err);
    if (int err = SyncDirectoryOf(calls_, path_); err != 0) Fail(err);
  }
  // Refused, as a holder after a crash would refuse to put it in place,
  // unless it may replace its bulletin.
  void CheckMayReplace() const {
    struct stat st;
    if (::lstat(path_.c_str(), &st) != 0) Fail(errno);
    if (std::string why = ReplacementRefusal(st, target_); !why.empty()) {
      FailFileOperation(error_code::kPermissionDenied, "replace", dosPath_,
                        path_ + " " + why, 0);
    }
  }
  void HandOver() { owned_ = true; }
  const std::string& dosPath() const { return dosPath_; }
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
                      std::array<Target, 2> targets,
                      std::function<void(const std::string&)> notice,
                      std::array<UniqueFd, 2> bulletinLocks)
      : calls_(calls),
        lock_(std::move(lock)),
        lockFile_(std::move(lockFile)),
        targets_(std::move(targets)),
        notice_(std::move(notice)),
        bulletinLocks_(std::move(bulletinLocks)) {}
  ~HostLockedBulletins() override {
    // The new versions not handed over go while the lock is held, and then
    // the record that named them.
    for (std::unique_ptr<NewVersion>& slot : rewrites_) slot.reset();
    if (rewriteBegun_ != 0) ClearIntent();
    for (UniqueFd& fd : bulletinLocks_) fd = UniqueFd();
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
      std::optional<BulletinIntent> intent = LastWholeRecord(record);
      if (intent && OfPair(*intent, targets_)) {
        if (intent->kind == BulletinIntent::Kind::kAppend) {
          FinishAppend(*intent);
        } else if (intent->kind == BulletinIntent::Kind::kBeginRewrite) {
          // A rewrite stopped before its commit: only its new versions go,
          // for good before the record that names them.
          for (const BulletinIntent::File& file : intent->files) {
            if (calls_.Remove(file.bytes) == 0) SyncDirectoryOf(calls_, file.bytes);
          }
        } else if (std::string refused = FinishRewrite(*intent);
                   !refused.empty() && notice_) {
          notice_(refused + "; the rewrite its record names is not finished");
        }
      }
      // A torn record was being written when its holder stopped: no
      // bulletin had been touched.
      ClearIntent();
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
    return ReadBulletin(TargetOf(which));
  }

  ByteWriter& Rewrite(Bulletin which) override {
    const Target& target = TargetOf(which);
    if (!target.present()) {
      FailFileOperation(error_code::kBadFileName, "rewrite", target.dosPath, "", 0);
    }
    if (rewriteBegun_ == 0) {
      // Recorded before any new version is made, so that the next holder
      // after a kill removes these, and never a file it knows nothing of.
      BulletinIntent begun{BulletinIntent::Kind::kBeginRewrite, {}};
      for (const Target& each : targets_) {
        if (!each.present()) continue;
        const std::string replaced = ReplacedPath(each.hostPath);
        begun.files.push_back({replaced, 0, HostBulletinFiles::NewVersionName(replaced)});
      }
      RecordIntent(begun);
      rewriteBegun_ = EncodeBulletinIntent(begun).size();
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
      version->CheckMayReplace();
      intent.files.push_back({version->target(), 0, version->path()});
    }
    RecordIntent(intent, rewriteBegun_);
    // From here a failure leaves the record for the next holder to finish.
    rewriteBegun_ = 0;
    for (const std::unique_ptr<NewVersion>& version : versions) version->HandOver();
    const std::string refused = FinishRewrite(intent);
    ClearIntent();
    if (!refused.empty()) {
      FailFileOperation(error_code::kPermissionDenied, "replace", versions[0]->dosPath(),
                        refused, 0);
    }
  }

 private:
  const Target& TargetOf(Bulletin which) const {
    return targets_[static_cast<size_t>(which)];
  }

  // Writes the record at `at` (a commit after its rewrite's first record)
  // and syncs it; a record at the front is all the file holds.
  void RecordIntent(const BulletinIntent& intent, uint64_t at = 0) {
    const std::string record = EncodeBulletinIntent(intent);
    int err = WriteAllAtThrough(calls_, lock_.get(), record, static_cast<off_t>(at));
    if (err == 0 && at == 0) {
      err = ErrnoUnless(calls_.Truncate(lock_.get(), static_cast<off_t>(record.size())));
    }
    if (err == 0) err = ErrnoUnless(calls_.Sync(lock_.get()));
    if (err != 0) {
      ClearIntent();
      FailWrite("record the change in", lockFile_.dosPath, lockFile_.hostPath, err);
    }
  }

  // A record left behind when this fails only makes the next holder look
  // at files that are already whole.
  int ClearIntent() { return calls_.Truncate(lock_.get(), 0); }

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

  // Writes the entry again whole in every file where it may not be: at the
  // old size, the file cut at the entry's end.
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
      if (repair.action == AppendRepair::Action::kWriteEntry) {
        err = ErrnoUnless(calls_.Truncate(fd.get(), static_cast<off_t>(file.oldSize)));
        if (err == 0) err = WriteAllThrough(calls_, fd.get(), file.bytes);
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
    // Synced: a record back after a power cut would save what the holder was
    // told had failed.
    if (undone && ClearIntent() == 0) calls_.Sync(lock_.get());
  }

  // Puts each recorded new version in place; one that is gone was put in
  // place already. One that may not replace its bulletin is left as it is;
  // the first such is named in the answer, empty when there is none.
  std::string FinishRewrite(const BulletinIntent& intent) {
    std::string refused;
    for (const BulletinIntent::File& file : intent.files) {
      struct stat version;
      if (::lstat(file.bytes.c_str(), &version) != 0) continue;
      if (std::string why = ReplacementRefusal(version, file.path); !why.empty()) {
        if (refused.empty()) refused = file.bytes + " " + why;
        continue;
      }
      int err = ErrnoUnless(calls_.Rename(file.bytes, file.path));
      if (err == 0) err = SyncDirectoryOf(calls_, file.path);
      if (err != 0) FailWrite("replace", file.path, file.bytes, err);
    }
    return refused;
  }

  BulletinDiskCalls& calls_;
  UniqueFd lock_;
  Target lockFile_;
  std::array<Target, 2> targets_;
  std::function<void(const std::string&)> notice_;
  std::array<std::unique_ptr<NewVersion>, 2> rewrites_;
  // The length of the record of the rewrite begun, at the front of the
  // lock file; 0 when there is none.
  uint64_t rewriteBegun_ = 0;
  // The locks of the bulletins themselves, held with the lock file's.
  std::array<UniqueFd, 2> bulletinLocks_;
};

// The lock file as a holder opens it, or why it cannot be used (`fd` then
// closed).
struct OpenedLock {
  UniqueFd fd;
  std::string refusal;
};

constexpr const char* kUnwritableDirectory =
    "cannot be made: the directory is not writable by this program's user";

// Opens the lock file beside `bulletin`, creating it with the bulletin's
// permissions and group when missing.
OpenedLock OpenLockFile(BulletinDiskCalls& calls, const Target& lockFile,
                        const std::string& bulletin) {
  const std::string& path = lockFile.hostPath;
  const auto fail = [&](int err) {
    FailFileOperation(ErrorCodeFromErrno(err), "lock", lockFile.dosPath, path, err);
  };
  while (true) {
    const auto [owner, group] = OwnersOf(bulletin);
    struct stat named;
    if (::lstat(path.c_str(), &named) == 0) {
      // A link or a device in its place is never opened: the record is
      // written there.
      if (std::string why = Distrust(named, owner, group); !why.empty()) {
        return {UniqueFd(), why};
      }
      UniqueFd fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat opened;
      if (fd.get() < 0) {
        if (errno == ENOENT) continue;
        if (errno == EACCES || errno == EPERM) {
          return {UniqueFd(), "cannot be written by this program's user"};
        }
        fail(errno);
      }
      if (::fstat(fd.get(), &opened) != 0) fail(errno);
      if (opened.st_dev != named.st_dev || opened.st_ino != named.st_ino) continue;
      if (std::string why = Distrust(opened, owner, group); !why.empty()) {
        return {UniqueFd(), why};
      }
      return {std::move(fd), ""};
    }
    if (errno != ENOENT) fail(errno);
    UniqueFd fd(::open(path.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                       0644));
    if (fd.get() < 0) {
      if (errno == EEXIST) continue;
      if (errno == EACCES || errno == EPERM) return {UniqueFd(), kUnwritableDirectory};
      fail(errno);
    }
    struct stat model;
    if (::stat(bulletin.c_str(), &model) == 0 && S_ISREG(model.st_mode)) {
      // Every door that may write the bulletin must be able to lock it and
      // follow its record: the lock file belongs to the bulletin's owner
      // where this program may give it (root, say, run by a SysOp before any
      // door saved), else to this program's user, in the bulletin's group
      // where this user is in it.
      if (::fchown(fd.get(), model.st_uid, model.st_gid) != 0) {
        ::fchown(fd.get(), static_cast<uid_t>(-1), model.st_gid);
      }
      ::fchmod(fd.get(), (model.st_mode & 0664) | S_IRUSR | S_IWUSR);
    }
    if (int err = SyncDirectoryOf(calls, path); err != 0) {
      FailWrite("lock", lockFile.dosPath, path, err);
    }
    return {std::move(fd), ""};
  }
}

// Whether `fd` is still the file at `path`: a lock file removed or replaced
// while its lock was awaited locks nothing.
bool StillAt(int fd, const std::string& path) {
  struct stat open;
  struct stat named;
  return ::fstat(fd, &open) == 0 && ::stat(path.c_str(), &named) == 0 &&
         open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// Takes the lock of the bulletin `target` itself, which a holder that
// cannot use the lock file takes, as doors did before there was one: the
// file opened (made when missing where `create` says so) into `fd`, or left
// closed for a file that is not there or that this program may not write
// (it appends nothing there). False when the host hung up during the wait.
bool LockBulletinItself(const Target& target, bool create, LockWaiter& waiter,
                        UniqueFd& fd) {
  while (true) {
    struct stat st;
    if (create) {
      fd = OpenChecked("append to", target.dosPath, target.hostPath,
                       O_RDWR | O_CREAT | O_APPEND, st);
    } else {
      fd = UniqueFd(::open(target.hostPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
      if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) {
        fd = UniqueFd();
        return true;
      }
    }
    if (!S_ISREG(st.st_mode)) return true;
    if (!waiter.Take(fd.get(), target.dosPath, target.hostPath)) return false;
    // A file replaced while its lock was awaited is locked anew.
    if (StillAt(fd.get(), target.hostPath)) return true;
  }
}

// The pair locked by the bulletins themselves, where the lock file cannot
// be used: an append goes through as the door always made it, one write at
// the end of each file under that file's own lock, cut back when it fails;
// nothing records it, so a kill may leave it torn. A rewrite, which needs
// the record, is refused.
class PlainLockedBulletins : public LockedBulletins {
 public:
  PlainLockedBulletins(BulletinDiskCalls& calls, std::array<Target, 2> targets,
                       Target lockFile, const BulletinLockWait& wait)
      : calls_(calls),
        targets_(std::move(targets)),
        lockFile_(std::move(lockFile)),
        wait_(wait) {}

  // Locks the bulletins that are there; false when the host hung up while
  // another held one.
  bool LockPresent(LockWaiter& waiter) {
    for (size_t i = 0; i < targets_.size(); ++i) {
      if (targets_[i].present() && Exists(targets_[i].hostPath) && !Open(i, waiter)) {
        return false;
      }
    }
    return true;
  }

  void Append(std::string_view ansiEntry, std::string_view plainEntry) override {
    const std::array<std::string_view, 2> entries = {ansiEntry, plainEntry};
    struct Written {
      size_t file;
      uint64_t oldSize;
    };
    std::vector<Written> written;
    std::array<bool, 2> created{};
    try {
      for (size_t i = 0; i < targets_.size(); ++i) {
        if (!targets_[i].present()) continue;
        if (fds_[i].get() < 0) {
          created[i] = !Exists(targets_[i].hostPath);
          LockWaiter waiter(wait_);
          // A hang-up in this wait, rare as it is, leaves nothing saved.
          if (!Open(i, waiter)) Fail(i, EINTR);
        }
        struct stat st;
        if (::fstat(fds_[i].get(), &st) != 0) Fail(i, errno);
        written.push_back({i, static_cast<uint64_t>(st.st_size)});
        if (int err = WriteAllThrough(calls_, fds_[i].get(), entries[i]); err != 0) {
          Fail(i, err);
        }
        if (S_ISREG(st.st_mode)) {
          int err = ErrnoUnless(calls_.Sync(fds_[i].get()));
          if (err == 0 && created[i]) err = SyncDirectoryOf(calls_, targets_[i].hostPath);
          if (err != 0) Fail(i, err);
        }
      }
    } catch (const DosError&) {
      for (const Written& file : written) {
        calls_.Truncate(fds_[file.file].get(), static_cast<off_t>(file.oldSize));
      }
      // A file this append made holds nothing now: it goes too.
      for (size_t i = 0; i < targets_.size(); ++i) {
        struct stat st;
        if (created[i] && fds_[i].get() >= 0 && ::fstat(fds_[i].get(), &st) == 0 &&
            st.st_size == 0) {
          ::unlink(targets_[i].hostPath.c_str());
        }
      }
      throw;
    }
  }

  std::unique_ptr<ByteReader> Read(Bulletin which) override {
    return ReadBulletin(targets_[static_cast<size_t>(which)]);
  }
  ByteWriter& Rewrite(Bulletin) override {
    FailFileOperation(error_code::kPathFileAccess, "rewrite the bulletins beside",
                      lockFile_.dosPath, lockFile_.hostPath, 0);
  }
  void Commit() override {}

 private:
  // Opens the bulletin `i` (made when missing) and takes its lock; false
  // when the host hung up during the wait.
  bool Open(size_t i, LockWaiter& waiter) {
    return LockBulletinItself(targets_[i], true, waiter, fds_[i]);
  }

  [[noreturn]] void Fail(size_t i, int err) const {
    FailWrite("append to", targets_[i].dosPath, targets_[i].hostPath, err);
  }

  BulletinDiskCalls& calls_;
  std::array<Target, 2> targets_;
  Target lockFile_;
  BulletinLockWait wait_;
  std::array<UniqueFd, 2> fds_;
};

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

namespace {

// The pair's two bulletins by their DOS paths, and its lock file.
struct PairFiles {
  std::array<Target, 2> targets;
  Target lockFile;
  const Target& key() const { return targets[0].present() ? targets[0] : targets[1]; }
};

PairFiles FilesOf(const HostDosFiles& files, std::string_view ansiPath,
                  std::string_view plainPath) {
  PairFiles pair;
  const std::array<std::string_view, 2> paths = {ansiPath, plainPath};
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!paths[i].empty())
      pair.targets[i] = {std::string(paths[i]), files.Resolve(paths[i])};
  }
  const Target& key = pair.key();
  if (!key.present()) FailFileOperation(error_code::kBadFileName, "lock", "", "", 0);
  pair.lockFile = {HostBulletinFiles::LockFileName(key.dosPath),
                   HostBulletinFiles::LockFileName(key.hostPath)};
  return pair;
}

// The first `keep` bytes of a file, then `rest`.
class FinishedAppendReader : public ByteReader {
 public:
  FinishedAppendReader(std::unique_ptr<ByteReader> file, uint64_t keep, std::string rest)
      : file_(std::move(file)), keep_(keep), rest_(std::move(rest)) {}
  size_t Read(std::span<char> buffer) override {
    if (keep_ > 0) {
      const size_t got =
          file_->Read(buffer.first(std::min<uint64_t>(buffer.size(), keep_)));
      keep_ = got == 0 ? 0 : keep_ - got;
      if (got > 0) return got;
    }
    const size_t n = std::min(buffer.size(), rest_.size() - at_);
    std::copy_n(rest_.data() + at_, n, buffer.data());
    at_ += n;
    return n;
  }

 private:
  std::unique_ptr<ByteReader> file_;
  uint64_t keep_;
  std::string rest_;
  size_t at_ = 0;
};

}  // namespace

std::unique_ptr<ByteReader> HostBulletinFiles::ReadFinished(std::string_view ansiPath,
                                                            std::string_view plainPath,
                                                            Bulletin which) const {
  const PairFiles pair = FilesOf(files_, ansiPath, plainPath);
  const Target& target = pair.targets[static_cast<size_t>(which)];
  UniqueFd lock(::open(pair.lockFile.hostPath.c_str(),
                       O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st;
  const auto [owner, group] = OwnersOf(pair.key().hostPath);
  std::optional<BulletinIntent> intent;
  if (lock.get() >= 0 && ::fstat(lock.get(), &st) == 0 &&
      Distrust(st, owner, group).empty() && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= kMostIntentBytes) {
    intent = LastWholeRecord(
        ReadAt(lock.get(), 0, static_cast<uint64_t>(st.st_size), pair.lockFile.hostPath));
  }
  if (!intent || !target.present() || !OfPair(*intent, pair.targets)) {
    return ReadBulletin(target);
  }
  const std::string replaced = ReplacedPath(target.hostPath);
  for (const BulletinIntent::File& file : intent->files) {
    if (intent->kind == BulletinIntent::Kind::kAppend && file.path == target.hostPath) {
      // As the next holder will plan it.
      UniqueFd fd(::open(target.hostPath.c_str(), O_RDONLY | O_CLOEXEC));
      struct stat now {};
      if (fd.get() >= 0 && ::fstat(fd.get(), &now) != 0) break;
      const uint64_t size = fd.get() >= 0 ? static_cast<uint64_t>(now.st_size) : 0;
      if (fd.get() < 0 && file.oldSize > 0) break;
      const std::string tail = size > file.oldSize ? ReadAt(fd.get(), file.oldSize,
                                                            file.bytes.size(), file.path)
                                                   : std::string();
      if (PlanAppendRepair(file.oldSize, file.bytes, size, tail).action ==
          AppendRepair::Action::kWriteEntry) {
        return std::make_unique<FinishedAppendReader>(ReadBulletin(target), file.oldSize,
                                                      file.bytes);
      }
    } else if (intent->kind == BulletinIntent::Kind::kRewrite && file.path == replaced) {
      struct stat version;
      if (::lstat(file.bytes.c_str(), &version) == 0 &&
          ReplacementRefusal(version, file.path).empty()) {
        return ReadBulletin({target.dosPath, file.bytes});
      }
    }
  }
  return ReadBulletin(target);
}

std::unique_ptr<LockedBulletins> HostBulletinFiles::Lock(std::string_view ansiPath,
                                                         std::string_view plainPath,
                                                         const BulletinLockWait& wait) {
  const PairFiles pair = FilesOf(files_, ansiPath, plainPath);
  const std::array<Target, 2>& targets = pair.targets;
  const Target& key = pair.key();
  const Target& lockFile = pair.lockFile;

  LockWaiter waiter(wait);
  while (true) {
    OpenedLock lock = OpenLockFile(calls_, lockFile, key.hostPath);
    if (lock.fd.get() < 0) {
      const bool directory = lock.refusal == kUnwritableDirectory;
      if (wait.notice) {
        wait.notice(lockFile.dosPath + " " + lock.refusal +
                    (directory ? "; the bulletins are appended to under a lock of their "
                                 "own, and a save is safe from a kill only once the "
                                 "directory is writable"
                               : "; its record is left alone, and the bulletins are "
                                 "appended to under a lock of their own, which a kill "
                                 "may leave torn"));
      }
      auto held = std::make_unique<PlainLockedBulletins>(calls_, targets, lockFile, wait);
      if (!held->LockPresent(waiter)) return nullptr;
      return held;
    }
    if (!waiter.Take(lock.fd.get(), lockFile.dosPath, lockFile.hostPath)) return nullptr;
    if (!StillAt(lock.fd.get(), lockFile.hostPath)) continue;
    // The bulletins themselves too, before anything is read or mended, so
    // that a holder that cannot use the lock file (another user's door, a
    // door of an earlier version) never changes them at the same time.
    std::array<UniqueFd, 2> itself;
    for (size_t i = 0; i < targets.size(); ++i) {
      if (targets[i].present() &&
          !LockBulletinItself(targets[i], false, waiter, itself[i])) {
        return nullptr;
      }
    }
    auto held = std::make_unique<HostLockedBulletins>(
        calls_, std::move(lock.fd), lockFile, targets, wait.notice, std::move(itself));
    held->Recover();
    return held;
  }
}

}  // namespace sgpt
