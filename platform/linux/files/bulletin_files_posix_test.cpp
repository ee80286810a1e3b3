#include "platform/linux/files/bulletin_files_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/unique_fd_posix.h"
#include "platform/pc/dos_error.h"
#include "services/bulletin_intent.h"
#include "testing/fake_clock.h"
#include "testing/fake_hang_up.h"
#include "testing/fake_wait.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

// Thrown where a kill would have stopped the program.
struct Crash {};

// The real calls, but the `at`-th one (counted from 1) crashes, crashes
// after writing half its bytes, or fails as a full disk does. Syncs only
// count: a crash inside one process leaves the page cache, which is what
// the next holder reads.
class FaultyCalls : public BulletinDiskCalls {
 public:
  enum class Fault { kCrash, kTornCrash, kDiskFull };
  FaultyCalls(int at, Fault fault) : at_(at), fault_(fault) {}

  ssize_t Write(int fd, const char* bytes, size_t size) override {
    if (!Due()) return BulletinDiskCalls::Write(fd, bytes, size);
    if (fault_ == Fault::kTornCrash) BulletinDiskCalls::Write(fd, bytes, size / 2);
    return Stop();
  }
  ssize_t WriteAt(int fd, const char* bytes, size_t size, off_t at) override {
    if (!Due()) return BulletinDiskCalls::WriteAt(fd, bytes, size, at);
    if (fault_ == Fault::kTornCrash) BulletinDiskCalls::WriteAt(fd, bytes, size / 2, at);
    return Stop();
  }
  int Sync(int) override { return Due() ? Stop() : 0; }
  int Truncate(int fd, off_t size) override {
    return Due() ? Stop() : BulletinDiskCalls::Truncate(fd, size);
  }
  int Rename(const std::string& from, const std::string& to) override {
    return Due() ? Stop() : BulletinDiskCalls::Rename(from, to);
  }
  int Remove(const std::string& path) override {
    return Due() ? Stop() : BulletinDiskCalls::Remove(path);
  }

  // Whether the fault came: a run without it went through every call.
  bool hit = false;

 private:
  bool Due() { return ++made_ == at_; }
  int Stop() {
    hit = true;
    if (fault_ != Fault::kDiskFull) throw Crash{};
    errno = ENOSPC;
    return -1;
  }

  int at_;
  Fault fault_;
  int made_ = 0;
};

std::string Entry(std::string_view text, bool ansi) {
  return "\r\n\r\n" + std::string(ansi ? "\x1B[34;40m" : "") + std::string(text) + "\r\n";
}

// Whether `fd` has input within `milliseconds`.
bool ReadableWithin(int fd, int milliseconds) {
  pollfd watch{fd, POLLIN, 0};
  return ::poll(&watch, 1, milliseconds) == 1 && (watch.revents & POLLIN) != 0;
}

// One board's bulletin pair in a scratch directory, the plain one in a
// directory of its own, each holding a line of the SysOp's.
struct Board {
  static constexpr const char* kAnsi = "BULL\\B.SCR";
  static constexpr const char* kPlain = "PLAIN\\B.BBS";
  static constexpr const char* kAnsiFile = "BULL/B.SCR";
  static constexpr const char* kPlainFile = "PLAIN/B.BBS";
  static constexpr const char* kEarlierAnsi = "SysOp's header\r\n";
  static constexpr const char* kEarlierPlain = "Plain header\r\n";

  Board() : files(dir.path(), dir.path()), bulletins(files, quiet) {
    dir.WriteFile(kAnsiFile, kEarlierAnsi);
    dir.WriteFile(kPlainFile, kEarlierPlain);
    wait.onWait = [this] {
      clock.Advance(1);
      if (onWait) onWait(wait.waits);
      // The kernel hands a lock over to a thread of the wait's: a moment of
      // real time lets it, as a real wait would.
      if (wait.descriptors.size() == 2) ReadableWithin(wait.descriptors[1], 10);
    };
  }

  std::unique_ptr<LockedBulletins> Lock(BulletinFiles& pair) {
    return pair.Lock(kAnsi, kPlain,
                     {clock, wait, hangUp, std::chrono::seconds(30), nullptr,
                      [this](const std::string& line) { notices.push_back(line); },
                      [this] { return carrierLost; }});
  }
  std::unique_ptr<LockedBulletins> Lock() { return Lock(bulletins); }
  void Save(BulletinFiles& pair, int listing) {
    const std::string text = "listing " + std::to_string(listing);
    Lock(pair)->Append(Entry(text, true), Entry(text, false));
  }
  // The listings of `candidates` (in order) that both files hold after the
  // SysOp's lines, as whole entries; nothing when the files hold anything
  // else, or not the same listings.
  std::optional<std::vector<int>> ListingsInBoth(
      const std::vector<int>& candidates) const {
    const std::string ansi = dir.ReadFile(kAnsiFile);
    const std::string plain = dir.ReadFile(kPlainFile);
    for (unsigned subset = 0; subset < (1u << candidates.size()); ++subset) {
      std::vector<int> listings;
      std::string wantAnsi = kEarlierAnsi;
      std::string wantPlain = kEarlierPlain;
      for (size_t i = 0; i < candidates.size(); ++i) {
        if ((subset & (1u << i)) == 0) continue;
        const std::string text = "listing " + std::to_string(candidates[i]);
        listings.push_back(candidates[i]);
        wantAnsi += Entry(text, true);
        wantPlain += Entry(text, false);
      }
      if (ansi == wantAnsi && plain == wantPlain) return listings;
    }
    return std::nullopt;
  }

  TempDir dir;
  HostDosFiles files;
  // Faultless, without the syncs, which a test in one process cannot see.
  FaultyCalls quiet{0, FaultyCalls::Fault::kCrash};
  HostBulletinFiles bulletins;
  FakeClock clock;
  FakeWait wait;
  FakeHangUp hangUp;
  bool carrierLost = false;
  std::function<void(int)> onWait;
  std::vector<std::string> notices;
};

bool Holds(const std::optional<std::vector<int>>& listings, int listing) {
  return listings &&
         std::find(listings->begin(), listings->end(), listing) != listings->end();
}

TEST(BulletinFiles, AppendPutsTheEntryInBothFilesAndLeavesNoRecord) {
  Board b;
  b.Save(b.bulletins, 1);
  b.Save(b.bulletins, 2);
  EXPECT_EQ(b.ListingsInBoth({1, 2}), std::vector<int>({1, 2}));
  // The lock sits beside the ANSI bulletin, empty between changes.
  EXPECT_EQ(b.dir.ReadFile("BULL/B.SCR.lock"), "");
  EXPECT_EQ(b.wait.waits, 0);
}

// The limit is a duration: a daylight-saving fall-back (the time of day an
// hour back) or a clock set forward during the wait changes it by nothing.
TEST(BulletinFiles, TheWaitForAHeldLockEndsAtTheLimitAHangUpALostCarrierOrTheRelease) {
  enum class Ends {
    kLimit,
    kLimitAcrossFallBack,
    kLimitAcrossClockSetForward,
    kHangUp,
    kCarrier,
    kRelease
  };
  for (const Ends ends :
       {Ends::kLimit, Ends::kLimitAcrossFallBack, Ends::kLimitAcrossClockSetForward,
        Ends::kHangUp, Ends::kCarrier, Ends::kRelease}) {
    SCOPED_TRACE(static_cast<int>(ends));
    const bool limit = ends == Ends::kLimit || ends == Ends::kLimitAcrossFallBack ||
                       ends == Ends::kLimitAcrossClockSetForward;
    Board b;
    b.hangUp.descriptor = 42;
    const auto start = b.clock.Monotonic();
    std::unique_ptr<LockedBulletins> other = b.Lock();
    b.onWait = [&](int waits) {
      if (waits != 3) return;
      if (ends == Ends::kLimitAcrossFallBack)
        b.clock.Set(b.clock.TimeOfDaySeconds() - 3600);
      if (ends == Ends::kLimitAcrossClockSetForward)
        b.clock.Set(b.clock.TimeOfDaySeconds() + 3600);
      if (ends == Ends::kHangUp) b.hangUp.raised = true;
      if (ends == Ends::kCarrier) b.carrierLost = true;
      if (ends == Ends::kRelease) {
        other.reset();
        EXPECT_TRUE(ReadableWithin(b.wait.descriptors[1], 2000));
      }
    };
    std::unique_ptr<LockedBulletins> mine;
    try {
      mine = b.Lock();
      EXPECT_FALSE(limit);
    } catch (const DosError& error) {
      EXPECT_TRUE(limit);
      EXPECT_EQ(error.code(), error_code::kPathFileAccess);
      EXPECT_EQ(error.path(), "BULL\\B.SCR.lock");
      EXPECT_EQ(b.clock.Monotonic() - start, std::chrono::seconds(30));
    }
    EXPECT_EQ(mine != nullptr, ends == Ends::kRelease);
    if (!limit) {
      EXPECT_EQ(b.wait.waits, 3);
    }
    // The waits watch the hang-up descriptor first and never sleep long.
    ASSERT_EQ(b.wait.descriptors.size(), 2u);
    EXPECT_EQ(b.wait.descriptors[0], 42);
    EXPECT_LE(b.wait.longestTimeout, std::chrono::milliseconds(100));
    EXPECT_EQ(b.ListingsInBoth({}), std::vector<int>());
  }
}

// The kernel hands the lock over: the wait's thread has it the moment the
// holder lets go, whether the holder is a door or another program whose
// descriptor is simply closed, and says so on the descriptor the wait
// watches beside the hang-up's. A change to the file that leaves the lock
// held wakes nothing. With a caller's line the wait asks after its carrier
// every tenth of a second; without one (sgptlist) it sleeps to the limit.
TEST(BulletinFiles, TheKernelHandsTheLockOverTheMomentTheHolderLetsGo) {
  for (const bool door : {true, false}) {
    SCOPED_TRACE(door ? "a door holds the lock, a door waits"
                      : "another program holds it, sgptlist waits");
    Board b;
    b.hangUp.descriptor = 42;
    std::unique_ptr<LockedBulletins> holder;
    UniqueFd program;
    if (door) {
      holder = b.Lock();
    } else {
      program = UniqueFd(::open(b.dir.PathOf("BULL/B.SCR.lock").c_str(),
                                O_RDWR | O_CREAT | O_CLOEXEC, 0644));
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      ASSERT_EQ(::fcntl(program.get(), F_OFD_SETLK, &lock), 0);
    }
    std::vector<bool> ready;
    b.onWait = [&](int waits) {
      ASSERT_EQ(b.wait.descriptors.size(), 2u);
      const int handedOver = b.wait.descriptors[1];
      if (waits == 2) {
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, b.dir.PathOf("BULL/B.SCR.lock").c_str(), nullptr, 0),
            0);
      }
      if (waits == 3) {
        holder.reset();
        program = UniqueFd();
      }
      ready.push_back(ReadableWithin(handedOver, waits == 3 ? 2000 : 20));
    };
    using std::chrono::milliseconds;
    std::unique_ptr<LockedBulletins> mine =
        door ? b.Lock()
             : b.bulletins.Lock(Board::kAnsi, Board::kPlain, {b.clock, b.wait, b.hangUp});
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(b.wait.waits, 3);
    EXPECT_EQ(ready, std::vector<bool>({false, false, true}));
    EXPECT_EQ(b.wait.timeouts,
              door ? std::vector<milliseconds>(3, milliseconds(100))
                   : std::vector<milliseconds>({milliseconds(30000), milliseconds(29000),
                                                milliseconds(28000)}));
  }
}

// A program that locks a bulletin itself and not the lock file (a door
// that cannot use the lock file, or one of an earlier version) and a holder
// of the lock file never change the bulletins at once: the holder waits for
// the bulletins' own locks too, and saves once they are free.
TEST(BulletinFiles, AHolderWaitsForTheLockOfTheBulletinsThemselves) {
  for (const char* held : {Board::kAnsiFile, Board::kPlainFile}) {
    SCOPED_TRACE(held);
    Board b;
    UniqueFd other(::open(b.dir.PathOf(held).c_str(), O_RDWR | O_CLOEXEC));
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(other.get(), F_OFD_SETLK, &lock), 0);
    b.onWait = [&](int waits) {
      if (waits == 3) other = UniqueFd();
    };
    b.Save(b.bulletins, 1);
    EXPECT_EQ(b.wait.waits, 3);
    EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>{1});
  }
}

TEST(BulletinFiles, AnEntrySavedWhileTheFilesAreReplacedLandsInTheNewFiles) {
  Board b;
  b.dir.WriteFile(Board::kAnsiFile,
                  std::string(Board::kEarlierAnsi) + Entry("spam", true));
  b.dir.WriteFile(Board::kPlainFile,
                  std::string(Board::kEarlierPlain) + Entry("spam", false));
  ASSERT_EQ(::chmod(b.dir.PathOf(Board::kAnsiFile).c_str(), 0640), 0);
  std::unique_ptr<LockedBulletins> remover = b.Lock();
  b.onWait = [&](int waits) {
    if (waits != 1) return;
    remover->Rewrite(Bulletin::kAnsi).Write(Board::kEarlierAnsi);
    remover->Rewrite(Bulletin::kPlain).Write(Board::kEarlierPlain);
    remover->Commit();
    remover.reset();
  };
  b.Save(b.bulletins, 1);
  EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>({1}));
  struct stat st;
  ASSERT_EQ(::stat(b.dir.PathOf(Board::kAnsiFile).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_FALSE(b.dir.Exists("BULL/B.SCR.sgpt-new"));
}

TEST(BulletinFiles, ALockFileRemovedWhileAwaitedIsLockedAnew) {
  Board b;
  std::unique_ptr<LockedBulletins> first = b.Lock();
  std::unique_ptr<LockedBulletins> third;
  b.onWait = [&](int waits) {
    if (waits != 1) return;
    // The lock file goes; a third program makes a new one and holds it.
    ASSERT_EQ(::unlink(b.dir.PathOf("BULL/B.SCR.lock").c_str()), 0);
    first.reset();
    third = b.Lock();
  };
  EXPECT_THROW(b.Lock(), DosError);
  EXPECT_NE(third, nullptr);
}

// A holder removes only the new versions a record names: those a rewrite
// killed before its commit left, never a file of that name it knows nothing
// of.
TEST(BulletinFiles, OnlyTheNewVersionsARecordNamesAreRemoved) {
  for (const bool recorded : {true, false}) {
    SCOPED_TRACE(recorded ? "left by a killed rewrite" : "the SysOp's own");
    Board b;
    b.dir.WriteFile("BULL/B.SCR.sgpt-new", "half a new ver");
    b.dir.WriteFile("PLAIN/B.BBS.sgpt-new", "");
    if (recorded) {
      // What a rewrite writes before it makes its new versions.
      const std::string ansi = b.dir.PathOf(Board::kAnsiFile);
      const std::string plain = b.dir.PathOf(Board::kPlainFile);
      b.dir.WriteFile(
          "BULL/B.SCR.lock",
          EncodeBulletinIntent({BulletinIntent::Kind::kBeginRewrite,
                                {{ansi, 0, HostBulletinFiles::NewVersionName(ansi)},
                                 {plain, 0, HostBulletinFiles::NewVersionName(plain)}}}));
    }
    ASSERT_TRUE(b.dir.Exists("BULL/B.SCR.sgpt-new"));
    ASSERT_TRUE(b.dir.Exists("PLAIN/B.BBS.sgpt-new"));
    b.Save(b.bulletins, 1);
    EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>{1});
    EXPECT_EQ(b.dir.Exists("BULL/B.SCR.sgpt-new"), !recorded);
    EXPECT_EQ(b.dir.Exists("PLAIN/B.BBS.sgpt-new"), !recorded);
  }
}

// Whatever another hand leaves beside the bulletins (a record naming other
// files, a link in place of the lock file or of a new version) never sends a
// holder to any file but the pair's.
TEST(BulletinFiles, NothingLeftBesideTheBulletinsReachesAnotherFile) {
  struct Case {
    const char* what;
    bool afterLock;  // left while the holder holds the lock
    std::function<void(Board&, const std::string&)> leave;
    bool refused;
  };
  const auto record = [](Board& b, const BulletinIntent& intent) {
    b.dir.WriteFile("BULL/B.SCR.lock", EncodeBulletinIntent(intent));
  };
  const Case cases[] = {
      {"an append record naming another file", false,
       [&](Board& b, const std::string& victim) {
         record(b, {BulletinIntent::Kind::kAppend, {{victim, 10, "junk"}}});
       },
       false},
      {"a rewrite record naming another file", false,
       [&](Board& b, const std::string& victim) {
         b.dir.WriteFile("evil", "evil\r\n");
         record(b, {BulletinIntent::Kind::kRewrite, {{victim, 0, b.dir.PathOf("evil")}}});
       },
       false},
      {"a link in place of the lock file", false,
       [](Board& b, const std::string& victim) {
         ASSERT_EQ(::symlink(victim.c_str(), b.dir.PathOf("BULL/B.SCR.lock").c_str()), 0);
       },
       true},
      {"a link in place of a new version", true,
       [](Board& b, const std::string& victim) {
         ASSERT_EQ(::symlink(victim.c_str(), b.dir.PathOf("BULL/B.SCR.sgpt-new").c_str()),
                   0);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    b.dir.WriteFile("victim", "precious\r\n");
    const std::string victim = b.dir.PathOf("victim");
    if (!c.afterLock) c.leave(b, victim);
    bool refused = false;
    try {
      std::unique_ptr<LockedBulletins> held = b.Lock();
      if (c.afterLock) c.leave(b, victim);
      held->Append(Entry("listing 1", true), Entry("listing 1", false));
      held->Rewrite(Bulletin::kAnsi).Write("New header\r\n");
      held->Commit();
    } catch (const DosError& error) {
      refused = true;
      EXPECT_EQ(error.code(), error_code::kPathFileAccess);
    }
    EXPECT_EQ(refused, c.refused);
    EXPECT_EQ(b.dir.ReadFile("victim"), "precious\r\n");
    if (!refused) {
      EXPECT_EQ(b.dir.ReadFile(Board::kAnsiFile), "New header\r\n");
    }
  }
}

// Whether the process may give files to another user, as the tests of
// another user's files need.
bool MayGiveFilesAway() { return ::geteuid() == 0; }

constexpr uid_t kOtherUser = 54321;
constexpr gid_t kOtherGroup = 54321;

void GiveTo(const std::string& path, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A lock file's record is an instruction only when a door of this board can
// have written it: the file belongs to this program's user or to the
// bulletins' owner, and nobody else may write it. Otherwise (another user
// planted it where the directory lets anyone make files) its record is left
// alone with the lock file, the SysOp is told why, and the listing is still
// saved by the plain append under a lock of the bulletins' own.
TEST(BulletinFiles, ALockFileAnotherUserMayWriteIsNotFollowed) {
  if (!MayGiveFilesAway()) GTEST_SKIP() << "giving files to another user needs root";
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool bulletinsOwnedByOwner;
    bool followed;
  };
  const uid_t me = ::geteuid();
  const gid_t myGroup = ::getegid();
  const Case cases[] = {
      {"another user's", kOtherUser, kOtherGroup, 0600, false, false},
      {"this user's, writable by anyone", me, myGroup, 0666, false, false},
      {"this user's, writable by another group", me, kOtherGroup, 0660, false, false},
      {"this user's, writable by the bulletins' group", me, myGroup, 0660, false, true},
      {"the bulletins' owner's", kOtherUser, kOtherGroup, 0644, true, true},
      {"this user's", me, myGroup, 0600, false, true},
  };
  enum class Forged { kAppend, kRewrite };
  for (const Forged forged : {Forged::kAppend, Forged::kRewrite}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message()
                   << c.what << (forged == Forged::kAppend ? ", append" : ", rewrite"));
      Board b;
      const std::string ansi = b.dir.PathOf(Board::kAnsiFile);
      if (c.bulletinsOwnedByOwner) GiveTo(ansi, c.owner, c.group, 0644);
      BulletinIntent intent;
      std::string replacement;
      if (forged == Forged::kAppend) {
        const std::string bytes = "\x1B]0;owned\x07\x1B[2J";
        intent = {BulletinIntent::Kind::kAppend,
                  {{ansi, std::string(Board::kEarlierAnsi).size(), bytes}}};
        replacement = Board::kEarlierAnsi + bytes;
      } else {
        replacement = "Her own bulletin\r\n";
        b.dir.WriteFile("BULL/B.SCR.sgpt-new", replacement);
        GiveTo(b.dir.PathOf("BULL/B.SCR.sgpt-new"), c.owner, c.group, 0644);
        intent = {BulletinIntent::Kind::kRewrite,
                  {{ansi, 0, HostBulletinFiles::NewVersionName(ansi)}}};
      }
      const std::string record = EncodeBulletinIntent(intent);
      b.dir.WriteFile("BULL/B.SCR.lock", record);
      GiveTo(b.dir.PathOf("BULL/B.SCR.lock"), c.owner, c.group, c.mode);
      std::unique_ptr<LockedBulletins> held = b.Lock();
      held->Append(Entry("listing 1", true), Entry("listing 1", false));
      const std::string plain = b.dir.ReadFile(Board::kPlainFile);
      EXPECT_EQ(plain, Board::kEarlierPlain + Entry("listing 1", false));
      if (c.followed) {
        EXPECT_EQ(b.dir.ReadFile(Board::kAnsiFile),
                  replacement + Entry("listing 1", true));
        EXPECT_EQ(b.dir.ReadFile("BULL/B.SCR.lock"), "");
        EXPECT_EQ(b.notices, std::vector<std::string>());
      } else {
        EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>({1}));
        EXPECT_EQ(b.dir.ReadFile("BULL/B.SCR.lock"), record);
        ASSERT_EQ(b.notices.size(), 1u);
        EXPECT_TRUE(b.notices[0].starts_with("BULL\\B.SCR.lock ")) << b.notices[0];
        // A rewrite needs the record: refused, the files left as they are.
        EXPECT_THROW(held->Rewrite(Bulletin::kAnsi), DosError);
        EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>({1}));
      }
      if (forged == Forged::kRewrite) {
        EXPECT_EQ(b.dir.Exists("BULL/B.SCR.sgpt-new"), !c.followed);
      }
    }
  }
}

// A new version is put in place only while it belongs to the owner of the
// bulletin it replaces and nobody else may write it: not one another user
// left under the name a record gives, nor one this program could not give
// to the bulletin's owner.
TEST(BulletinFiles, ANewVersionOfAnotherOwnerOrThatOthersMayWriteIsNotPutInPlace) {
  if (!MayGiveFilesAway()) GTEST_SKIP() << "giving files to another user needs root";
  struct Case {
    const char* what;
    uid_t owner;
    mode_t mode;
    uid_t bulletinOwner;
    bool replaced;
  };
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {"another user's", kOtherUser, 0644, me, false},
      {"this user's, the bulletin another's", me, 0644, kOtherUser, false},
      {"the bulletin owner's, writable by anyone", me, 0666, me, false},
      {"the bulletin owner's", me, 0644, me, true},
      {"the bulletin owner's, another user", kOtherUser, 0644, kOtherUser, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    const std::string ansi = b.dir.PathOf(Board::kAnsiFile);
    GiveTo(ansi, c.bulletinOwner, ::getegid(), 0644);
    b.dir.WriteFile("BULL/B.SCR.sgpt-new", "New header\r\n");
    GiveTo(b.dir.PathOf("BULL/B.SCR.sgpt-new"), c.owner, ::getegid(), c.mode);
    b.dir.WriteFile(
        "BULL/B.SCR.lock",
        EncodeBulletinIntent({BulletinIntent::Kind::kRewrite,
                              {{ansi, 0, HostBulletinFiles::NewVersionName(ansi)}}}));
    b.Save(b.bulletins, 1);
    EXPECT_EQ(
        b.dir.ReadFile(Board::kAnsiFile),
        (c.replaced ? "New header\r\n" : Board::kEarlierAnsi) + Entry("listing 1", true));
    EXPECT_EQ(b.notices.size(), c.replaced ? 0u : 1u);
  }
}

std::string AllOf(ByteReader& reader) {
  std::string bytes;
  std::array<char, 7> buffer;
  while (const size_t n = reader.Read(buffer)) bytes.append(buffer.data(), n);
  return bytes;
}

// A reader without the lock sees the pair as the next holder will find it:
// a save or a rewrite killed at any call, read before and after the next
// holder's recovery, reads the same.
TEST(BulletinFiles, ReadFinishedShowsWhatTheNextHolderFinds) {
  enum class Killed { kSave, kRewrite };
  for (const Killed killed : {Killed::kSave, Killed::kRewrite}) {
    for (const auto fault :
         {FaultyCalls::Fault::kCrash, FaultyCalls::Fault::kTornCrash}) {
      for (int at = 1;; ++at) {
        SCOPED_TRACE(testing::Message()
                     << (killed == Killed::kSave ? "save" : "rewrite") << ", fault "
                     << static_cast<int>(fault) << " at " << at);
        Board b;
        FaultyCalls calls(at, fault);
        HostBulletinFiles faulty(b.files, calls);
        try {
          if (killed == Killed::kSave) {
            b.Save(faulty, 1);
          } else {
            std::unique_ptr<LockedBulletins> held = b.Lock(faulty);
            held->Rewrite(Bulletin::kAnsi).Write("New header\r\n");
            held->Rewrite(Bulletin::kPlain).Write("New plain header\r\n");
            held->Commit();
          }
        } catch (const Crash&) {
        }
        const std::string ansi = AllOf(
            *b.bulletins.ReadFinished(Board::kAnsi, Board::kPlain, Bulletin::kAnsi));
        const std::string plain = AllOf(
            *b.bulletins.ReadFinished(Board::kAnsi, Board::kPlain, Bulletin::kPlain));
        b.Lock().reset();
        EXPECT_EQ(ansi, b.dir.ReadFile(Board::kAnsiFile));
        EXPECT_EQ(plain, b.dir.ReadFile(Board::kPlainFile));
        if (!calls.hit) break;
      }
    }
  }
}

// A new lock file takes the bulletin's permissions, group and (where this
// program may give it) owner, so that every user who may write the bulletin
// may lock it and follow its record; nobody else may write it, which would
// make its record no instruction.
TEST(BulletinFiles, ANewLockFileTakesTheBulletinsPermissionsAndGroup) {
  if (!MayGiveFilesAway()) GTEST_SKIP() << "giving files to another group needs root";
  const std::pair<mode_t, mode_t> cases[] = {{0664, 0664}, {0640, 0640}, {0644, 0644},
                                             {0600, 0600}, {0666, 0664}, {0444, 0644}};
  for (const auto& [bulletin, lock] : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << bulletin);
    Board b;
    GiveTo(b.dir.PathOf(Board::kAnsiFile), kOtherUser, kOtherGroup, bulletin);
    b.Lock().reset();
    struct stat st;
    ASSERT_EQ(::stat(b.dir.PathOf("BULL/B.SCR.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, lock);
    EXPECT_EQ(st.st_uid, kOtherUser);
    EXPECT_EQ(st.st_gid, kOtherGroup);
  }
}

// The files of the pair as a change leaves them: a removal replaces the file
// a link names and keeps the link; a failed append removes only a bulletin
// it made; a recovery that had nothing to write still clears the record.
TEST(BulletinFiles, TheBulletinsAndTheirLockAsEachChangeLeavesThem) {
  {
    SCOPED_TRACE("a removal through a link");
    Board b;
    b.dir.WriteFile("BULL/real.scr", b.dir.ReadFile(Board::kAnsiFile));
    ASSERT_EQ(::unlink(b.dir.PathOf(Board::kAnsiFile).c_str()), 0);
    ASSERT_EQ(::symlink("real.scr", b.dir.PathOf(Board::kAnsiFile).c_str()), 0);
    std::unique_ptr<LockedBulletins> held = b.Lock();
    held->Rewrite(Bulletin::kAnsi).Write("New header\r\n");
    held->Commit();
    held.reset();
    struct stat st;
    ASSERT_EQ(::lstat(b.dir.PathOf(Board::kAnsiFile).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(b.dir.ReadFile("BULL/real.scr"), "New header\r\n");
  }
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "a failed append to an empty bulletin"
                         : "a failed append to a bulletin it made");
    Board b;
    ASSERT_EQ(::unlink(b.dir.PathOf(Board::kPlainFile).c_str()), 0);
    if (existed) b.dir.WriteFile(Board::kPlainFile, "");
    // The disk is full at the plain file's write.
    std::string failed;
    for (int at = 1; failed != Board::kPlain; ++at) {
      ASSERT_LT(at, 20);
      FaultyCalls calls(at, FaultyCalls::Fault::kDiskFull);
      HostBulletinFiles full(b.files, calls);
      try {
        b.Save(full, 1);
      } catch (const DosError& error) {
        failed = error.path();
      }
    }
    EXPECT_EQ(b.dir.Exists(Board::kPlainFile), existed);
    EXPECT_EQ(b.dir.ReadFile(Board::kAnsiFile), Board::kEarlierAnsi);
  }
  {
    SCOPED_TRACE("a record whose change is whole");
    Board b;
    b.Save(b.bulletins, 1);
    const std::string ansi = b.dir.PathOf(Board::kAnsiFile);
    const std::string plain = b.dir.PathOf(Board::kPlainFile);
    b.dir.WriteFile(
        "BULL/B.SCR.lock",
        EncodeBulletinIntent(
            {BulletinIntent::Kind::kAppend,
             {{ansi, std::string(Board::kEarlierAnsi).size(), Entry("listing 1", true)},
              {plain, std::string(Board::kEarlierPlain).size(),
               Entry("listing 1", false)}}}));
    b.Lock().reset();
    EXPECT_EQ(b.dir.ReadFile("BULL/B.SCR.lock"), "");
    EXPECT_EQ(b.ListingsInBoth({1}), std::vector<int>{1});
  }
}

// A second fault while a first is undone: the plain file's write fails and
// then so does every cut back of a bulletin. The record stays, so the next save finishes
// the listing in both files rather than leave it in one.
TEST(BulletinFiles, AnUndoThatFailsLeavesTheRecordForTheNextSave) {
  class TwoFaults : public BulletinDiskCalls {
   public:
    ssize_t Write(int fd, const char* bytes, size_t size) override {
      if (++writes == 2) {
        errno = ENOSPC;
        return -1;
      }
      return BulletinDiskCalls::Write(fd, bytes, size);
    }
    int Sync(int) override { return 0; }
    // Every cut back of a bulletin fails; the lock file's does not.
    int Truncate(int fd, off_t size) override {
      char path[4096] = {};
      const std::string link = "/proc/self/fd/" + std::to_string(fd);
      if (writes < 2 || ::readlink(link.c_str(), path, sizeof path - 1) <= 0 ||
          std::string_view(path).ends_with(".lock")) {
        return BulletinDiskCalls::Truncate(fd, size);
      }
      errno = EIO;
      return -1;
    }
    int writes = 0;
  };
  Board b;
  TwoFaults calls;
  HostBulletinFiles failing(b.files, calls);
  EXPECT_THROW(b.Save(failing, 1), DosError);
  ASSERT_EQ(b.dir.ReadFile(Board::kAnsiFile),
            Board::kEarlierAnsi + Entry("listing 1", true));
  b.Save(b.bulletins, 2);
  EXPECT_EQ(b.ListingsInBoth({1, 2}), std::vector<int>({1, 2}));
}

// A program killed at any call of a save: the next save still leaves whole
// entries, each listing in both files or in neither, and a listing whose
// save returned in both. The second save is itself killed at every call of
// its recovery, and a third save mends both.
TEST(BulletinFiles, AKillAtAnyPointOfASaveIsMendedByTheNextSave) {
  for (const auto fault : {FaultyCalls::Fault::kCrash, FaultyCalls::Fault::kTornCrash}) {
    for (int first = 1;; ++first) {
      bool firstHit = false;
      for (int second = 1;; ++second) {
        SCOPED_TRACE(testing::Message() << "fault " << static_cast<int>(fault) << " at "
                                        << first << ", then " << second);
        Board b;
        FaultyCalls firstCalls(first, fault);
        FaultyCalls secondCalls(second, fault);
        HostBulletinFiles killedFirst(b.files, firstCalls);
        HostBulletinFiles killedSecond(b.files, secondCalls);
        try {
          b.Save(killedFirst, 1);
        } catch (const Crash&) {
        }
        firstHit = firstCalls.hit;
        if (!firstHit) break;
        try {
          b.Save(killedSecond, 2);
        } catch (const Crash&) {
        }
        b.Save(b.bulletins, 3);
        const std::optional<std::vector<int>> listings = b.ListingsInBoth({1, 2, 3});
        ASSERT_TRUE(listings) << b.dir.ReadFile(Board::kAnsiFile);
        EXPECT_TRUE(Holds(listings, 3));
        if (!secondCalls.hit) {
          EXPECT_TRUE(Holds(listings, 2));
        }
        if (!secondCalls.hit) break;
      }
      if (!firstHit) break;
    }
  }
}

// A full disk at any call of a save: the save is refused with the files as
// they were, or it went through whole; either way the next save adds to
// whole entries.
TEST(BulletinFiles, AFullDiskAtAnyPointLeavesTheFilesAsTheyWereOrTheSaveWhole) {
  for (int at = 1;; ++at) {
    SCOPED_TRACE(at);
    Board b;
    FaultyCalls calls(at, FaultyCalls::Fault::kDiskFull);
    HostBulletinFiles full(b.files, calls);
    bool refused = false;
    try {
      b.Save(full, 1);
    } catch (const DosError& error) {
      refused = true;
      EXPECT_EQ(error.code(), error_code::kDiskFull);
    }
    if (!calls.hit) break;
    EXPECT_EQ(b.ListingsInBoth({1}), refused ? std::vector<int>() : std::vector<int>{1});
    b.Save(b.bulletins, 2);
    EXPECT_EQ(b.ListingsInBoth({1, 2}),
              refused ? std::vector<int>{2} : std::vector<int>({1, 2}));
  }
}

// A rewrite killed or failing on a full disk at any call: the next holder
// finds both files old or both new (new once the commit returned), with
// their permissions, and no new version left lying beside them.
TEST(BulletinFiles, AKillAtAnyPointOfARewriteLeavesTheOldFilesOrTheNew) {
  const std::string newAnsi = "New header\r\n";
  const std::string newPlain = "New plain header\r\n";
  for (const auto fault : {FaultyCalls::Fault::kCrash, FaultyCalls::Fault::kTornCrash,
                           FaultyCalls::Fault::kDiskFull}) {
    for (int at = 1;; ++at) {
      SCOPED_TRACE(testing::Message()
                   << "fault " << static_cast<int>(fault) << " at " << at);
      Board b;
      ASSERT_EQ(::chmod(b.dir.PathOf(Board::kPlainFile).c_str(), 0640), 0);
      FaultyCalls calls(at, fault);
      HostBulletinFiles killed(b.files, calls);
      try {
        std::unique_ptr<LockedBulletins> held = b.Lock(killed);
        held->Rewrite(Bulletin::kAnsi).Write(newAnsi);
        held->Rewrite(Bulletin::kPlain).Write(newPlain);
        held->Commit();
      } catch (const Crash&) {
      } catch (const DosError& error) {
        EXPECT_EQ(error.code(), error_code::kDiskFull);
      }
      b.Save(b.bulletins, 1);
      const std::string ansi = b.dir.ReadFile(Board::kAnsiFile);
      const std::string plain = b.dir.ReadFile(Board::kPlainFile);
      const bool old = ansi == Board::kEarlierAnsi + Entry("listing 1", true) &&
                       plain == Board::kEarlierPlain + Entry("listing 1", false);
      const bool replaced = ansi == newAnsi + Entry("listing 1", true) &&
                            plain == newPlain + Entry("listing 1", false);
      EXPECT_TRUE(old || replaced) << ansi << plain;
      if (!calls.hit) {
        EXPECT_TRUE(replaced);
      }
      struct stat st;
      ASSERT_EQ(::stat(b.dir.PathOf(Board::kPlainFile).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0640u);
      EXPECT_FALSE(b.dir.Exists("BULL/B.SCR.sgpt-new"));
      EXPECT_FALSE(b.dir.Exists("PLAIN/B.BBS.sgpt-new"));
      if (!calls.hit) break;
    }
  }
}

}  // namespace
}  // namespace sgpt
