#include "platform/linux/watch/watch_directory_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/temp_dir.h"

namespace sgpt {
namespace {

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
  if (geteuid() == 0) {
    // Another user's directory, even a private one.
    ASSERT_EQ(chown(made.c_str(), 65534, 65534), 0);
    EXPECT_EQ(CheckWatchDirectory(made, false), made + " belongs to another user");
  }
}

}  // namespace
}  // namespace sgpt
