#include "platform/linux/watch/watch_directory_posix.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "testing/as_user.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

void BindSocket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind " + path);
  close(fd);
}

TEST(WatchDirectoryTest, TheSettingThenTheRuntimeDirectoryThenTmp) {
  const struct {
    const char* watchDir;
    const char* runtimeDir;
    std::vector<std::string> paths;
  } cases[] = {
      {"/srv/bbs/watch", "/run/user/1000", {"/srv/bbs/watch"}},
      {nullptr, "/run/user/1000", {"/run/user/1000/sgpt", "/tmp/sgpt-1000"}},
      {"", "", {"/tmp/sgpt-1000"}},
      {nullptr, nullptr, {"/tmp/sgpt-1000"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WatchDirectoriesFor(c.watchDir, c.runtimeDir, 1000), c.paths)
        << (c.watchDir ? c.watchDir : "(unset)") << ", "
        << (c.runtimeDir ? c.runtimeDir : "(unset)");
  }
}

TEST(WatchDirectoryTest, OnlyAPrivateDirectoryOfOurOwnIsUsed) {
  TempDir dir;
  const std::string made = dir.PathOf("made");
  EXPECT_EQ(CheckWatchDirectory(made, /*create=*/true), "");
  struct stat status {};
  ASSERT_EQ(stat(made.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);

  dir.MakeDir("open");
  chmod(dir.PathOf("open").c_str(), 0750);
  dir.WriteFile("file", "");
  ASSERT_EQ(symlink(made.c_str(), dir.PathOf("link").c_str()), 0);
  const struct {
    const char* name;
    bool create;
    const char* problem;  // the end of the words, or "" for none
  } cases[] = {
      {"made", false, ""},
      {"open", false, " is open to other users (not mode 0700)"},
      {"file", false, " is not a directory"},
      // A link to a private directory could be swapped for another behind it.
      {"link", false, " is not a directory"},
      {"missing", false, ": No such file or directory"},
  };
  for (const auto& c : cases) {
    const std::string problem = CheckWatchDirectory(dir.PathOf(c.name), c.create);
    EXPECT_TRUE(problem.ends_with(c.problem) && problem.empty() == (*c.problem == '\0'))
        << c.name << ": " << problem;
  }
}

TEST(WatchDirectoryTest, RootWatchesAnyUsersDoorsAndServesInItsOwnAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
  TempDir dir;
  const std::string roots = dir.PathOf("roots");
  ASSERT_EQ(CheckWatchDirectory(roots, true), "");
  const std::string theirs = dir.PathOf("theirs");
  ASSERT_EQ(CheckWatchDirectory(theirs, true), "");
  ASSERT_EQ(chown(theirs.c_str(), kNobody, kNobody), 0);
  unsigned owner = 0;
  EXPECT_EQ(CheckWatchDirectory(theirs, false, &owner), "");
  EXPECT_EQ(owner, kNobody);
  EXPECT_EQ(CheckWatchDirectory(theirs, true), theirs + " belongs to another user");
  // Another user may not watch in root's, nor root's doors in their own.
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  EXPECT_EQ(AsUser(kNobody,
                   [&] {
                     return CheckWatchDirectory(roots, false) ==
                            roots + " belongs to another user";
                   }),
            1);
}

TEST(WatchDirectoryTest, RootFindsEachUsersDirectoryOwnedByThatUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to other users";
  TempDir dir;
  for (const char* made : {"tmp/sgpt-65534", "tmp/sgpt-1234", "tmp/sgpt-x", "tmp/sgpt-0",
                           "tmp/other", "run/65534/sgpt", "run/1234/sgpt"}) {
    dir.MakeDir(made);
  }
  // Each user's own; sgpt-1234 and run/1234 are root's, planted for user 1234.
  for (const char* given : {"tmp/sgpt-65534", "run/65534/sgpt"})
    ASSERT_EQ(chown(dir.PathOf(given).c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(OtherUsersWatchDirectories(dir.PathOf("tmp"), dir.PathOf("run"), 0),
            (std::vector<std::string>{dir.PathOf("run/65534/sgpt"),
                                      dir.PathOf("tmp/sgpt-65534")}));
}

TEST(WatchDirectoryTest, OnlySocketsOfEndedDoorsAreRemovedThoseOfOtherUsersStay) {
  // Run as another user than the live process's, where asking after it is
  // refused rather than answered.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play two users";
  TempDir dir;
  const std::string watchDir = dir.PathOf("watch");
  ASSERT_EQ(CheckWatchDirectory(watchDir, true), "");
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string live = watchDir + "/" + PidSocketName(getpid());
  const std::string gone = watchDir + "/" + PidSocketName(ended);
  BindSocket(live);
  BindSocket(gone);
  ASSERT_EQ(chown(watchDir.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0711), 0);
  ASSERT_EQ(AsUser(kNobody,
                   [&] {
                     RemoveSocketsOfEndedDoors(watchDir);
                     return 0;
                   }),
            0);
  EXPECT_TRUE(dir.Exists("watch/" + PidSocketName(getpid())));
  EXPECT_FALSE(dir.Exists("watch/" + PidSocketName(ended)));
}

}  // namespace
}  // namespace sgpt
