// What a power cut can leave of the bulletins, and what the next holder of
// their lock makes of it. A change is run once through recording disk calls;
// from the record every state a power cut could leave is built: after each
// prefix of the calls, every file as it is, or one file that changed since
// its last sync with that change lost, cut short or left as zeros (a file
// system without ordered data keeps the new size but not the data), and the
// directories as they are or as at their last sync. Each state is recovered
// by the next holder and then checked against what the interface promises:
// every listing whole and in both files or in neither, no new version of a
// bulletin left lying, and a change whose call returned never undone.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/linux/files/bulletin_files_posix.h"
#include "platform/pc/dos_error.h"
#include "testing/fake_clock.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_wait.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

constexpr const char* kAnsi = "BULL\\B.SCR";
constexpr const char* kPlain = "PLAIN\\B.BBS";
constexpr const char* kAnsiFile = "BULL/B.SCR";
constexpr const char* kPlainFile = "PLAIN/B.BBS";
constexpr const char* kLockFile = "BULL/B.SCR.lock";

std::string Entry(int listing, bool ansi) {
  return "\r\n\r\n" + std::string(ansi ? "\x1B[34;40m" : "") + "listing " +
         std::to_string(listing) + "\r\n";
}

// The files under a directory: each name (relative, "" for the top) with the
// file it names, and each file's bytes. Files are told apart by inode, so a
// name put back by a lost rename names the old file again.
struct Tree {
  std::map<std::string, ino_t> names;  // regular files
  std::set<std::string> directories;   // below the top
  std::map<ino_t, std::string> contents;
  bool operator==(const Tree&) const = default;
};

void ReadTree(const std::string& top, const std::string& relative, Tree& tree) {
  DIR* dir = ::opendir((top + "/" + relative).c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = relative.empty() ? name : relative + "/" + name;
    struct stat st;
    if (::lstat((top + "/" + path).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      tree.directories.insert(path);
      ReadTree(top, path, tree);
    } else if (S_ISREG(st.st_mode)) {
      tree.names[path] = st.st_ino;
      std::string bytes;
      const int fd = ::open((top + "/" + path).c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      ssize_t n;
      while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
      if (fd >= 0) ::close(fd);
      tree.contents[st.st_ino] = bytes;
    }
  }
  ::closedir(dir);
}

Tree TreeOf(const std::string& top) {
  Tree tree;
  ReadTree(top, "", tree);
  return tree;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

// One disk call as the recording saw it, with the tree after it.
struct Call {
  enum class Kind { kWrite, kTruncate, kSync, kRename, kRemove };
  Kind kind;
  std::string path;  // relative to the top: the file, or the directory synced
  bool directory = false;
  bool done = true;  // false for a call that failed
  Tree after;
};

// The real calls, but a sync only counts (the power cut is built, not
// suffered), and each call is noted with the tree it leaves.
class RecordingCalls : public BulletinDiskCalls {
 public:
  explicit RecordingCalls(std::string top) : top_(std::move(top)) {}

  ssize_t Write(int fd, const char* bytes, size_t size) override {
    if (!full.empty() && PathOf(fd) == full) {
      Note(Call::Kind::kWrite, PathOf(fd), false, false);
      errno = ENOSPC;
      return -1;
    }
    const ssize_t n = BulletinDiskCalls::Write(fd, bytes, size);
    Note(Call::Kind::kWrite, PathOf(fd));
    return n;
  }
  ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at) override {
    const ssize_t n = BulletinDiskCalls::WriteAt(fd, bytes, size, at);
    Note(Call::Kind::kWrite, PathOf(fd));
    return n;
  }
  int Sync(int fd) override {
    struct stat st;
    const bool directory = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    Note(Call::Kind::kSync, PathOf(fd), directory);
    return 0;
  }
  int Truncate(int fd, off_t size) override {
    const int result = BulletinDiskCalls::Truncate(fd, size);
    Note(Call::Kind::kTruncate, PathOf(fd));
    return result;
  }
  int Rename(const std::string& from, const std::string& to) override {
    const int result = BulletinDiskCalls::Rename(from, to);
    Note(Call::Kind::kRename, Relative(to), false, result == 0);
    return result;
  }
  int Remove(const std::string& path) override {
    const int result = BulletinDiskCalls::Remove(path);
    Note(Call::Kind::kRemove, Relative(path), false, result == 0);
    return result;
  }

  std::vector<Call> calls;
  // A file (relative to the top) every write to which finds the disk full.
  std::string full;

 private:
  std::string Relative(const std::string& path) const {
    if (path == top_) return "";
    return path.starts_with(top_ + "/") ? path.substr(top_.size() + 1) : path;
  }
  std::string PathOf(int fd) const {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    return n > 0 ? Relative(std::string(target, static_cast<size_t>(n))) : "";
  }
  void Note(Call::Kind kind, std::string path, bool directory = false, bool done = true) {
    calls.push_back({kind, std::move(path), directory, done, TreeOf(top_)});
  }

  std::string top_;
};

std::string Described(const std::vector<Call>& calls) {
  std::string text;
  for (const Call& call : calls) {
    text += std::to_string(static_cast<int>(call.kind)) + " " + call.path +
            (call.directory ? "/" : "") + "; ";
  }
  return text;
}

// A state a power cut can leave after the first `at` calls of `calls`,
// starting from `before`.
struct PowerCut {
  size_t at;
  std::string what;
  Tree tree;
};

enum class Loss { kLost, kCut, kZeros };

// The bytes a file holds after a power cut that loses its change from
// `durable` to `now` in the way `loss` says.
std::string AfterLoss(const std::string& durable, const std::string& now, Loss loss) {
  size_t same = 0;
  while (same < durable.size() && same < now.size() && durable[same] == now[same]) ++same;
  switch (loss) {
    case Loss::kLost:
      return durable;
    case Loss::kCut:
      return now.substr(0, same + (now.size() - same) / 2);
    case Loss::kZeros:
      return now.substr(0, same) + std::string(now.size() - same, '\0');
  }
  return now;
}

std::vector<PowerCut> PowerCuts(const Tree& before, const std::vector<Call>& calls) {
  std::vector<PowerCut> cuts;
  for (size_t at = 0; at <= calls.size(); ++at) {
    const Tree& now = at == 0 ? before : calls[at - 1].after;
    // What a sync made durable by then: each file's bytes and each
    // directory's names, as they were at their last sync.
    std::map<ino_t, std::string> durableBytes = before.contents;
    std::map<std::string, std::map<std::string, ino_t>> durableNames;
    auto namesIn = [](const Tree& tree, const std::string& directory) {
      std::map<std::string, ino_t> names;
      for (const auto& [name, ino] : tree.names) {
        if (ParentOf(name) == directory) names[name] = ino;
      }
      return names;
    };
    std::set<std::string> directories = {""};
    for (const Tree* tree : {&before, &now}) {
      directories.insert(tree->directories.begin(), tree->directories.end());
    }
    for (const std::string& directory : directories) {
      durableNames[directory] = namesIn(before, directory);
    }
    std::map<ino_t, std::string> lastBytes = before.contents;
    for (size_t i = 0; i < at; ++i) {
      const Call& call = calls[i];
      for (const auto& [ino, bytes] : call.after.contents) lastBytes[ino] = bytes;
      if (call.kind != Call::Kind::kSync) continue;
      if (call.directory) {
        durableNames[call.path] = namesIn(call.after, call.path);
      } else if (auto named = call.after.names.find(call.path);
                 named != call.after.names.end()) {
        durableBytes[named->second] = call.after.contents.at(named->second);
      }
    }
    cuts.push_back({at, "as it was", now});
    // Each changed file, its change lost, cut short or left as zeros.
    for (const auto& [name, ino] : now.names) {
      const std::string durable = durableBytes.contains(ino) ? durableBytes[ino] : "";
      const std::string& bytes = now.contents.at(ino);
      if (durable == bytes) continue;
      for (const auto& [loss, what] : {std::pair(Loss::kLost, "lost"),
                                       {Loss::kCut, "cut"},
                                       {Loss::kZeros, "zeros"}}) {
        Tree tree = now;
        tree.contents[ino] = AfterLoss(durable, bytes, loss);
        cuts.push_back({at, name + "'s change " + what, tree});
      }
    }
    // Each directory changed since its last sync, as it was then; the
    // files it names hold what they last held.
    for (const std::string& directory : directories) {
      const std::map<std::string, ino_t> names = namesIn(now, directory);
      if (names == durableNames[directory]) continue;
      Tree tree = now;
      for (const auto& [name, ino] : names) tree.names.erase(name);
      for (const auto& [name, ino] : durableNames[directory]) {
        tree.names[name] = ino;
        tree.contents[ino] = lastBytes[ino];
      }
      cuts.push_back({at, "directory '" + directory + "' as at its last sync", tree});
    }
  }
  return cuts;
}

void RemoveBelow(const std::string& directory) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = directory + "/" + name;
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      RemoveBelow(path);
      ::rmdir(path.c_str());
    } else {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

// Puts the files of `tree` under `top` in place of what is there: the same
// directory the change ran in, since a record names its files by their host
// paths.
void Lay(const TempDir& top, const Tree& tree) {
  RemoveBelow(top.path());
  for (const std::string& directory : tree.directories) top.MakeDir(directory);
  for (const auto& [name, ino] : tree.names) top.WriteFile(name, tree.contents.at(ino));
}

// The listings of `candidates` that both bulletins hold after `header`, in
// order, as whole entries; nothing when the files hold anything else or not
// the same listings. A missing file holds nothing.
std::optional<std::vector<int>> ListingsInBoth(const TempDir& dir,
                                               const std::string& header,
                                               const std::vector<int>& candidates) {
  const std::string ansi = dir.Exists(kAnsiFile) ? dir.ReadFile(kAnsiFile) : "";
  const std::string plain = dir.Exists(kPlainFile) ? dir.ReadFile(kPlainFile) : "";
  for (unsigned subset = 0; subset < (1u << candidates.size()); ++subset) {
    std::vector<int> listings;
    std::string wantAnsi = header;
    std::string wantPlain = header;
    for (size_t i = 0; i < candidates.size(); ++i) {
      if ((subset & (1u << i)) == 0) continue;
      listings.push_back(candidates[i]);
      wantAnsi += Entry(candidates[i], true);
      wantPlain += Entry(candidates[i], false);
    }
    if (ansi == wantAnsi && plain == wantPlain) return listings;
  }
  return std::nullopt;
}

// The real calls without the syncs, which a test in one process cannot see.
class CallsWithoutSync : public BulletinDiskCalls {
 public:
  int Sync(int) override { return 0; }
};

// The pair as a holder of its lock sees it in the directory `dir`.
struct Pair {
  explicit Pair(const TempDir& dir, BulletinDiskCalls& calls)
      : files(dir.path(), dir.path()), bulletins(files, calls) {
    wait.onWait = [this] { clock.Advance(1); };
  }
  std::unique_ptr<LockedBulletins> Lock() {
    return bulletins.Lock(kAnsi, kPlain, {clock, wait, hangUp});
  }
  HostDosFiles files;
  HostBulletinFiles bulletins;
  FakeClock clock;
  FakeWait wait;
  FakeHangUp hangUp;
};

// A change of the bulletins, the listings it may leave and the ones it must
// leave once it has returned.
struct Change {
  const char* what;
  std::string header;           // what the files hold before the listings
  std::vector<int> before;      // the listings before it
  std::vector<int> candidates;  // every listing that may be there
  std::vector<int> after;       // the listings once it returned
  std::function<void(LockedBulletins&)> run;
  // A file whose writes find the disk full: the change fails, and its
  // failure, once reported, is never undone either; before that, a power
  // cut may leave it to be finished, with the listings of `finished`.
  std::string full;
  std::vector<int> finished;
  // What the listings may be after a power cut before the change returned.
  bool MayBeCutShort(const std::vector<int>& listings) const {
    return listings == before || listings == after ||
           (!full.empty() && listings == finished);
  }
};

std::vector<Change> Changes() {
  const auto save = [](int listing) {
    return [listing](LockedBulletins& held) {
      held.Append(Entry(listing, true), Entry(listing, false));
    };
  };
  return {
      {"a save", "SysOp's header\r\n", {1}, {1, 2}, {1, 2}, save(2)},
      {"a first save", "", {}, {1}, {1}, save(1)},
      {"a save that finds the disk full",
       "SysOp's header\r\n",
       {1},
       {1, 2},
       {1},
       [](LockedBulletins& held) {
         EXPECT_THROW(held.Append(Entry(2, true), Entry(2, false)), DosError);
       },
       kPlainFile,
       {1, 2}},
      {"a removal",
       "SysOp's header\r\n",
       {1, 2, 3},
       {1, 2, 3},
       {1, 3},
       [](LockedBulletins& held) {
         held.Rewrite(Bulletin::kAnsi)
             .Write("SysOp's header\r\n" + Entry(1, true) + Entry(3, true));
         held.Rewrite(Bulletin::kPlain)
             .Write("SysOp's header\r\n" + Entry(1, false) + Entry(3, false));
         held.Commit();
       }},
  };
}

// Lays the files of `change` before it in `dir`.
void LayBefore(const TempDir& dir, const Change& change) {
  dir.MakeDir("BULL");
  dir.MakeDir("PLAIN");
  if (change.before.empty() && change.header.empty()) return;
  std::string ansi = change.header, plain = change.header;
  for (int listing : change.before) {
    ansi += Entry(listing, true);
    plain += Entry(listing, false);
  }
  dir.WriteFile(kAnsiFile, ansi);
  dir.WriteFile(kPlainFile, plain);
}

// The listings the next holder leaves in `dir`: its lock taken and given up.
// Nothing when it leaves a new version lying beside a bulletin.
std::optional<std::vector<int>> Recovered(const TempDir& dir, const Change& change) {
  CallsWithoutSync calls;
  Pair(dir, calls).Lock();
  if (dir.Exists("BULL/B.SCR.sgpt-new") || dir.Exists("PLAIN/B.BBS.sgpt-new")) {
    return std::nullopt;
  }
  return ListingsInBoth(dir, change.header, change.candidates);
}

// What a failure says of bulletins that are not whole and paired.
std::string NotWholeAndPaired(const TempDir& dir) {
  auto bytes = [&](const char* file) {
    return dir.Exists(file) ? testing::PrintToString(dir.ReadFile(file)) : "(none)";
  };
  return "not whole and paired\nANSI: " + bytes(kAnsiFile) +
         "\nplain: " + bytes(kPlainFile);
}

// The calls of `run` on the pair in `dir`, recorded.
std::vector<Call> Record(const TempDir& dir,
                         const std::function<void(LockedBulletins&)>& run,
                         const std::string& full = "") {
  RecordingCalls calls(dir.path());
  calls.full = full;
  Pair pair(dir, calls);
  std::unique_ptr<LockedBulletins> held = pair.Lock();
  if (run) run(*held);
  held.reset();
  return calls.calls;
}

// A change run once through recording calls in a scratch directory: the
// files before it and its calls. The states a power cut leaves are laid in
// the same directory, since a record names its files by their host paths.
struct RecordedChange {
  explicit RecordedChange(const Change& change) {
    LayBefore(dir, change);
    before = TreeOf(dir.path());
    calls = Record(dir, change.run, change.full);
  }
  TempDir dir;
  Tree before;
  std::vector<Call> calls;
};

TEST(BulletinPowerLoss, EveryStateAPowerCutLeavesIsRecoveredToWholePairedListings) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.what);
    RecordedChange run(change);
    TempDir& recorded = run.dir;
    const Tree& before = run.before;
    const std::vector<Call>& calls = run.calls;
    ASSERT_EQ(ListingsInBoth(recorded, change.header, change.candidates), change.after);
    int states = 0, broken = 0, undone = 0;
    for (const PowerCut& cut : PowerCuts(before, calls)) {
      SCOPED_TRACE(testing::Message() << "cut after call " << cut.at << " of "
                                      << calls.size() << ", " << cut.what);
      ++states;
      Lay(recorded, cut.tree);
      const std::optional<std::vector<int>> listings = Recovered(recorded, change);
      if (!listings) {
        ++broken;
        ADD_FAILURE() << NotWholeAndPaired(recorded) << "\ncalls: " << Described(calls);
      } else if (cut.at == calls.size()) {
        undone += *listings != change.after;
        EXPECT_EQ(*listings, change.after);
      } else {
        EXPECT_TRUE(change.MayBeCutShort(*listings)) << testing::PrintToString(*listings);
      }
    }
    std::printf(
        "%s: %zu calls, %d power-cut states, %d not whole and paired, %d undone\n",
        change.what, calls.size(), states, broken, undone);
  }
}

// A recovery cut short by a power cut in turn: the holder after it still
// finds whole paired listings, and what a recovery that returned had
// finished stays finished.
TEST(BulletinPowerLoss, ARecoveryCutShortIsRecoveredInTurn) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.what);
    RecordedChange run(change);
    TempDir& recorded = run.dir;
    const Tree& before = run.before;
    const std::vector<Call>& calls = run.calls;
    int states = 0, broken = 0;
    for (const PowerCut& first : PowerCuts(before, calls)) {
      Lay(recorded, first.tree);
      const Tree left = TreeOf(recorded.path());
      const std::vector<Call> recovery = Record(recorded, nullptr);
      // Nothing to recover: no state of its own.
      if (recovery.empty()) continue;
      const std::optional<std::vector<int>> finished =
          ListingsInBoth(recorded, change.header, change.candidates);
      for (const PowerCut& second : PowerCuts(left, recovery)) {
        SCOPED_TRACE(testing::Message()
                     << "cut after call " << first.at << ", " << first.what
                     << "; its recovery cut after call " << second.at << " of "
                     << recovery.size() << ", " << second.what);
        ++states;
        Lay(recorded, second.tree);
        const std::optional<std::vector<int>> listings = Recovered(recorded, change);
        if (!listings) {
          ++broken;
          ADD_FAILURE() << NotWholeAndPaired(recorded);
        } else if (second.at == recovery.size()) {
          EXPECT_EQ(listings, finished);
        } else if (first.at == calls.size()) {
          EXPECT_EQ(*listings, change.after);
        } else {
          EXPECT_TRUE(change.MayBeCutShort(*listings));
        }
      }
    }
    std::printf("%s: %d states of a recovery cut short, %d not whole and paired\n",
                change.what, states, broken);
  }
}

// The promise the recovery rests on, read from the order of the calls: the
// record of a change is synced before any byte of a bulletin changes; a new
// version is synced, and its name with its directory, before a record names
// it; and what a change wrote is synced before its record is cleared.
TEST(BulletinPowerLoss, TheRecordIsSyncedBeforeAnyBulletinChanges) {
  for (const Change& change : Changes()) {
    SCOPED_TRACE(change.what);
    const std::vector<Call> calls = RecordedChange(change).calls;
    bool recordWritten = false;
    bool recordSynced = false;
    bool bulletinChanged = false;
    // Files written and not synced since; directories whose names changed
    // and were not synced since.
    std::set<std::string> unsyncedFiles;
    std::set<std::string> unsyncedDirectories;
    for (const Call& call : calls) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(call.kind) << " " << call.path);
      const bool lock = call.path == kLockFile;
      const bool bulletin = call.path == kAnsiFile || call.path == kPlainFile;
      const bool newVersion = call.path.ends_with(".sgpt-new");
      switch (call.kind) {
        case Call::Kind::kWrite:
        case Call::Kind::kTruncate:
          if (lock && call.kind == Call::Kind::kWrite) {
            // A record relies on every new version being there, whole.
            EXPECT_EQ(unsyncedFiles, std::set<std::string>());
            EXPECT_EQ(unsyncedDirectories, std::set<std::string>());
            recordWritten = true;
            recordSynced = false;
          } else if (lock) {
            EXPECT_EQ(unsyncedFiles, std::set<std::string>()) << "cleared too soon";
            EXPECT_EQ(unsyncedDirectories, std::set<std::string>()) << "cleared too soon";
          } else if (call.done) {
            unsyncedFiles.insert(call.path);
            if (newVersion) unsyncedDirectories.insert(ParentOf(call.path));
          }
          break;
        case Call::Kind::kSync:
          if (lock) recordSynced = recordWritten;
          (call.directory ? unsyncedDirectories : unsyncedFiles).erase(call.path);
          break;
        case Call::Kind::kRename:
        case Call::Kind::kRemove:
          if (call.done) unsyncedDirectories.insert(ParentOf(call.path));
          break;
      }
      if (bulletin && call.kind != Call::Kind::kSync) {
        bulletinChanged = true;
        EXPECT_TRUE(recordSynced) << "a bulletin changed before its record was synced";
      }
    }
    EXPECT_TRUE(bulletinChanged);
  }
}

}  // namespace
}  // namespace sgpt
