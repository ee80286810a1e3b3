#include "platform/linux/files/dos_files_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/files/disk_calls_posix.h"
#include "platform/pc/dos_error.h"
#include "platform/pc/dos_files.h"
#include "testing/as_user.h"
#include "testing/error_code_of.h"
#include "testing/temp_dir.h"

namespace sgpt {
namespace {

using Lines = std::vector<std::string>;

Lines ScanAll(std::string_view bytes) {
  LineScanner scanner(bytes);
  Lines lines;
  while (!scanner.AtEnd()) lines.push_back(scanner.Next());
  return lines;
}

Lines ReadAll(DosFiles& files, std::string_view dosPath) {
  std::unique_ptr<LineReader> reader = files.OpenForReading(dosPath);
  Lines lines;
  while (!reader->AtEnd()) lines.push_back(reader->ReadLine());
  return lines;
}

TEST(LineScannerTest, SplitsAtEveryKindOfLineEnd) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\rb", {"a", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n\r", {"", ""}},
      {"\r\n\r\n", {"", ""}},
      {"\n\n\n", {"", "", ""}},
      {"x, \"y\"\t z \r\n", {"x, \"y\"\t z "}},
      {std::string("a\0b\n", 4), {std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanAll(c.bytes), c.lines) << c.bytes;
}

TEST(LineScannerTest, CtrlZEndsTheFile) {
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"\x1a", {}},
      {"a\x1a", {"a"}},
      {"a\r\n\x1a", {"a"}},
      {"a\rb\x1a\r\nc\r\n", {"a", "b"}},
      {"a\r\n\x1a\x1a"
       "b\r\n",
       {"a"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanAll(c.bytes), c.lines) << c.bytes;
}

// A line past the cap keeps its first bytes and the rest of it is skipped:
// the lines after it stay where they are. A line of exactly the cap is
// whole, its line end included; one that runs on past the longest that is
// skipped ends the file.
TEST(LineScannerTest, KeepsTheStartOfAnOverlongLineAsOneLine) {
  const std::string full(kMaxLineBytes, 'x');
  const std::string longest(kLongestSkippedLine, 'x');
  struct Case {
    std::string bytes;
    Lines lines;
  } cases[] = {
      {full, {full}},
      {full + "\r\nb", {full, "b"}},
      {full + "\rb", {full, "b"}},
      {full + "y", {full}},
      {full + "y\r\nb\r\n", {full, "b"}},
      {full + "yz\rb\r", {full, "b"}},
      {full + full + "yz\n\nb", {full, "", "b"}},
      {full + "\x1a", {full}},
      {full + "y\x1a"
              "b\r\n",
       {full}},
      {longest + "\r\nb", {full, "b"}},
      {longest + "y\r\nb", {full}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanAll(c.bytes), c.lines) << c.bytes.size();
}

TEST(LineScannerTest, ReadingPastTheEndIsInputPastEndOfFile) {
  LineScanner scanner("only\r\n");
  EXPECT_EQ(scanner.Next(), "only");
  EXPECT_TRUE(scanner.AtEnd());
  EXPECT_EQ(ErrorCodeOf([&] { scanner.Next(); }), error_code::kInputPastEnd);
}

// A drive root with a BBS directory, a lower-case drop file, a bulletin
// directory and the door's directory as the current one.
class HostDosFilesTest : public ::testing::Test {
 protected:
  HostDosFilesTest() : files_(dir_.path(), dir_.PathOf("door")) {
    dir_.WriteFile("wildcat/door.sys", "COM1:\n2400\n");
    dir_.MakeDir("wildcat/Bull");
    dir_.WriteFile("Door.Sys", "root\r\n");
    dir_.WriteFile("door/sgpt.cfg", "1\r\n");
  }
  std::string Host(std::string_view relative) const { return dir_.PathOf(relative); }

  TempDir dir_;
  HostDosFiles files_;
};

TEST_F(HostDosFilesTest, ResolvesDosPathsOnTheHost) {
  dir_.WriteFile("door/Mixed.txt", "");
  dir_.WriteFile("door/MIXED.TXT", "");
  dir_.WriteFile("door/\x84.txt", "");  // code page 437 small a-umlaut
  struct Case {
    const char* dosPath;
    const char* host;
  } cases[] = {
      {"C:\\WILDCAT\\DOOR.SYS", "wildcat/door.sys"},
      {"c:/wildcat/door.sys", "wildcat/door.sys"},
      {"Z:\\WildCat/Door.SYS", "wildcat/door.sys"},
      {"\\WILDCAT\\DOOR.SYS", "wildcat/door.sys"},
      {"C:\\\\DOOR.SYS", "Door.Sys"},
      {"C:\\WILDCAT\\\\DOOR.SYS", "wildcat/door.sys"},
      {"SGPT.CFG", "door/sgpt.cfg"},
      {"..\\WILDCAT\\DOOR.SYS", "door/../wildcat/door.sys"},
      // New files keep the name as written; their directories are matched.
      {"C:\\WILDCAT\\BULL\\SGPT.SCR", "wildcat/Bull/SGPT.SCR"},
      {"new.log", "door/new.log"},
      // An exact match wins; among case-insensitive ones the choice is fixed.
      {"Mixed.txt", "door/Mixed.txt"},
      {"mixed.txt", "door/MIXED.TXT"},
      // Only a to z fold: capital A-umlaut is a different name.
      {"\x8e.TXT", "door/\x8e.TXT"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files_.Resolve(c.dosPath), Host(c.host)) << c.dosPath;
}

TEST_F(HostDosFilesTest, RefusesBadNamesAndMissingDirectories) {
  struct Case {
    std::string dosPath;
    int code;
  } cases[] = {
      {"", error_code::kBadFileName},
      {"C:", error_code::kBadFileName},
      {"C:\\", error_code::kBadFileName},
      {"WILDCAT\\", error_code::kBadFileName},
      {"DOOR*.SYS", error_code::kBadFileName},
      {"DOOR?.SYS", error_code::kBadFileName},
      {"A\"B", error_code::kBadFileName},
      {"A<B", error_code::kBadFileName},
      {"A>B", error_code::kBadFileName},
      {"A|B", error_code::kBadFileName},
      {"DOOR:SYS", error_code::kBadFileName},
      {"C:\\BBS:\\DOOR.SYS", error_code::kBadFileName},
      {"1:\\DOOR.SYS", error_code::kBadFileName},
      {std::string("A\0B", 3), error_code::kBadFileName},
      {"A\tB", error_code::kBadFileName},
      {"C:\\NOPE\\DOOR.SYS", error_code::kPathNotFound},
      {"C:\\WILDCAT\\NOPE\\X\\DOOR.SYS", error_code::kPathNotFound},
      {"C:\\WILDCAT\\DOOR.SYS\\X", error_code::kPathNotFound},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorCodeOf([&] { files_.Resolve(c.dosPath); }), c.code) << c.dosPath;
    EXPECT_EQ(ErrorCodeOf([&] { files_.OpenForReading(c.dosPath); }), c.code)
        << c.dosPath;
    EXPECT_EQ(ErrorCodeOf([&] { files_.Append(c.dosPath, "x"); }), c.code) << c.dosPath;
  }
}

// Whatever fails, the error names the DOS path the door asked for.
TEST_F(HostDosFilesTest, EveryFailureCarriesTheDosPathConcerned) {
  auto pathOf = [](auto call) -> std::string {
    try {
      call();
    } catch (const DosError& error) {
      return error.path();
    }
    return "(no error)";
  };
  const std::string kMissing = "C:\\WILDCAT\\CALLINFO.BBS";
  const std::string kNoDir = "C:\\NOPE\\DOOR.SYS";
  const std::string kBadName = "DOOR*.SYS";
  const std::string kDir = "C:\\WILDCAT\\BULL";
  for (const std::string& dosPath : {kMissing, kNoDir, kBadName, kDir}) {
    EXPECT_EQ(pathOf([&] { files_.OpenForReading(dosPath); }), dosPath);
  }
  for (const std::string& dosPath : {kNoDir, kBadName, kDir}) {
    EXPECT_EQ(pathOf([&] { files_.Append(dosPath, "x"); }), dosPath);
    EXPECT_EQ(pathOf([&] { files_.CreateOrReplace(dosPath, "x"); }), dosPath);
  }
  std::unique_ptr<LineReader> reader = files_.OpenForReading("SGPT.CFG");
  reader->ReadLine();
  EXPECT_EQ(pathOf([&] { reader->ReadLine(); }), "SGPT.CFG");
  HostDosFiles devices("/dev", "/dev");
  EXPECT_EQ(pathOf([&] { devices.Append("C:\\FULL", "x"); }), "C:\\FULL");
}

TEST_F(HostDosFilesTest, ReadsLinesOfAFileFoundInAnyCase) {
  EXPECT_EQ(ReadAll(files_, "C:\\WILDCAT\\DOOR.SYS"), (Lines{"COM1:", "2400"}));
  EXPECT_EQ(ReadAll(files_, "SGPT.CFG"), (Lines{"1"}));
  dir_.WriteFile("door/empty.txt", "");
  EXPECT_EQ(ReadAll(files_, "EMPTY.TXT"), Lines{});
}

TEST_F(HostDosFilesTest, ReportsFailuresToOpenWithTheDoorsCodes) {
  EXPECT_EQ(ErrorCodeOf([&] { files_.OpenForReading("C:\\WILDCAT\\CALLINFO.BBS"); }),
            error_code::kFileNotFound);
  EXPECT_EQ(ErrorCodeOf([&] { files_.OpenForReading("C:\\WILDCAT\\BULL"); }),
            error_code::kPathFileAccess);
  EXPECT_EQ(ErrorCodeOf([&] { files_.CreateOrReplace("C:\\WILDCAT\\BULL", "x"); }),
            error_code::kPathFileAccess);
}

// The host's reader takes the file a buffer at a time; line ends split
// across two reads, cuts and Ctrl-Z must come out as the scanner has them.
TEST_F(HostDosFilesTest, ReadsLinesExactlyAsTheScannerSplitsThem) {
  const size_t kBuffer = 65536;
  auto at = [](size_t size, std::string tail) { return std::string(size, 'a') + tail; };
  std::vector<std::string> files = {
      at(kBuffer - 1, "\r\nnext\r\n"),
      at(kBuffer - 2, "\r\n\r\n"),
      at(kBuffer - 1, "\r"),
      at(kBuffer - 1, "\r\n"),
      at(kBuffer - 1, "\r\n\x1a"),
      at(kBuffer - 1, "\rnext"),
      at(kBuffer, "\nnext"),
      at(kBuffer - 1, "\x1a\r\nhidden"),
      at(kBuffer, "\x1a"),
      at(kMaxLineBytes - 1, "\r\n") + at(kMaxLineBytes, "\r\n") +
          at(kMaxLineBytes + 1, "\r\n"),
      at(kMaxLineBytes + kBuffer, "\r\nnext\r\n"),
      at(3 * kBuffer - 1, "\r\nnext"),
      at(kLongestSkippedLine, "\r\nnext"),
      at(kLongestSkippedLine + 1, "\r\nnext"),
      at(kLongestSkippedLine - 1, "\x1a\r\nnext"),
  };
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += std::string(i % 7, 'b') + "\r\n\n\r"[i % 3];
  files.push_back(lines);
  std::string longLines;
  for (size_t i = 1; i < 40; ++i) longLines += std::string(i * 997, 'c') + "\r\n";
  files.push_back(longLines);
  for (const std::string& bytes : files) {
    dir_.WriteFile("door/sgpt.txt", bytes);
    EXPECT_EQ(ReadAll(files_, "SGPT.TXT"), ScanAll(bytes)) << bytes.size();
  }
}

// The reader looks for line ends many bytes at a time: each line end must end
// the line wherever it falls, in a line of any length, among bytes near the
// line ends in value (a tab, byte 25, Escape), bytes of 128 and up and NULs.
TEST_F(HostDosFilesTest, EndsALineAtEachLineEndWhereverItFalls) {
  const std::string patterns[] = {"a",    "\t",       std::string(1, '\0'), "\x19",
                                  "\x1b", "\x80\xff", "x\tyz\x1b\x19\xe5 "};
  struct End {
    std::string bytes;
    int emptyLines;  // between the line and the next
    bool endsFile;
  } ends[] = {{"\r\n", 0, false}, {"\n", 0, false},     {"\r", 0, false},
              {"\n\r", 1, false}, {"\r\r\n", 1, false}, {"\x1a", 0, true}};
  for (const std::string& pattern : patterns) {
    for (const End& end : ends) {
      for (size_t length = 0; length <= 40; ++length) {
        std::string line;
        while (line.size() < length) line += pattern[line.size() % pattern.size()];
        Lines expected;
        // Nothing before a Ctrl-Z is no line.
        if (!line.empty() || !end.endsFile) expected.push_back(line);
        if (!end.endsFile) {
          expected.insert(expected.end(), end.emptyLines, "");
          expected.push_back(line);
        }
        dir_.WriteFile("door/sgpt.txt", line + end.bytes + line + "\r\n");
        EXPECT_EQ(ReadAll(files_, "SGPT.TXT"), expected)
            << "pattern " << pattern << ", length " << length << ", end "
            << static_cast<int>(end.bytes[0]) << " of " << end.bytes.size();
      }
    }
  }
}

// A file far larger than memory without a line end is not read through to
// its end: its one line ends the file.
TEST_F(HostDosFilesTest, AHugeFileWithoutLineEndsIsOneLine) {
  dir_.WriteFile("door/huge.sys", "");
  ASSERT_EQ(truncate(Host("door/huge.sys").c_str(), off_t{1} << 40), 0);
  std::unique_ptr<LineReader> reader = files_.OpenForReading("HUGE.SYS");
  ASSERT_FALSE(reader->AtEnd());
  EXPECT_EQ(reader->ReadLine(), std::string(kMaxLineBytes, '\0'));
  EXPECT_TRUE(reader->AtEnd());
}

// Opening never waits, and only files are read: a FIFO (with or without a
// writer), a device or a socket is a path/file access error. A link to a
// file is the file.
TEST_F(HostDosFilesTest, RefusesWhatIsNotARegularFileWithoutWaiting) {
  ASSERT_EQ(mkfifo(Host("door/fifo.txt").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", Host("door/zero.sys").c_str()), 0);
  ASSERT_EQ(symlink(Host("door/sgpt.cfg").c_str(), Host("door/link.cfg").c_str()), 0);
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = Host("door/sock.txt");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

  for (const char* dosPath : {"FIFO.TXT", "ZERO.SYS", "SOCK.TXT"}) {
    EXPECT_EQ(ErrorCodeOf([&] { files_.OpenForReading(dosPath); }),
              error_code::kPathFileAccess)
        << dosPath;
    EXPECT_EQ(ErrorCodeOf([&] { files_.Append(dosPath, "x"); }),
              dosPath == std::string("ZERO.SYS") ? 0 : error_code::kPathFileAccess)
        << dosPath;
    EXPECT_EQ(ErrorCodeOf([&] { files_.CreateOrReplace(dosPath, "x"); }),
              dosPath == std::string("ZERO.SYS") ? 0 : error_code::kPathFileAccess)
        << dosPath;
  }
  // A FIFO that has a reader or a writer is refused all the same.
  int reader = open(Host("door/fifo.txt").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int writer = open(Host("door/fifo.txt").c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(ErrorCodeOf([&] { files_.OpenForReading("FIFO.TXT"); }),
            error_code::kPathFileAccess);
  EXPECT_EQ(ErrorCodeOf([&] { files_.Append("FIFO.TXT", "x"); }),
            error_code::kPathFileAccess);
  close(writer);
  close(reader);
  close(sock);

  EXPECT_EQ(ReadAll(files_, "LINK.CFG"), (Lines{"1"}));
  files_.Append("LINK.CFG", "2\r\n");
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), "1\r\n2\r\n");
}

// A write that the file system stops part way leaves the file as it was: the
// limit on file size lets 300 of the entry's bytes through, then refuses.
TEST_F(HostDosFilesTest, AFailedAppendCutsTheFileBackToItsSize) {
  const std::string kBefore = "first entry\r\n";
  dir_.WriteFile("door/bull1.scr", kBefore);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kBefore.size() + 300, kBefore.size() + 300};
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = ErrorCodeOf([&] { files_.Append("BULL1.SCR", std::string(728, 'e')); });
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), error_code::kPathFileAccess);  // EFBIG
  EXPECT_EQ(dir_.ReadFile("door/bull1.scr"), kBefore);
}

// An append takes its turn behind a lock another door holds on the file.
TEST_F(HostDosFilesTest, AppendWaitsForTheLockOfAnotherHolder) {
  dir_.WriteFile("door/bull1.bbs", "first\r\n");
  int held = open(Host("door/bull1.bbs").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  std::atomic<bool> appended{false};
  std::thread door([&] {
    files_.Append("BULL1.BBS", "second\r\n");
    appended = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(appended) << "the append did not wait for the lock";
  EXPECT_EQ(dir_.ReadFile("door/bull1.bbs"), "first\r\n");
  lock.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &lock), 0);
  door.join();
  close(held);
  EXPECT_TRUE(appended);
  EXPECT_EQ(dir_.ReadFile("door/bull1.bbs"), "first\r\nsecond\r\n");
}

TEST_F(HostDosFilesTest, ReadsAFileOfManyLinesWhole) {
  std::string bytes;
  const int kLines = 200000;
  for (int i = 1; i <= kLines; ++i) bytes += "line " + std::to_string(i) + "\r\n";
  dir_.WriteFile("door/sgpt.txt", bytes);
  Lines lines = ReadAll(files_, "SGPT.TXT");
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLines));
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 200000");
}

TEST_F(HostDosFilesTest, CreateOrReplaceWritesTheWholeFileUnderItsMatchedName) {
  files_.CreateOrReplace("SGPT.CFG", "a\r\nb\r\n\r\n");
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), "a\r\nb\r\n\r\n");
  EXPECT_FALSE(dir_.Exists("door/SGPT.CFG"));

  files_.CreateOrReplace("SGPT.CFG", "c");  // shorter: nothing of the old stays
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), "c");

  files_.CreateOrReplace("C:\\WILDCAT\\BULL\\NEW.CFG", "new");
  EXPECT_EQ(dir_.ReadFile("wildcat/Bull/NEW.CFG"), "new");
}

// The new file takes the old one's permissions; a link is followed and
// stays a link, one that leads nowhere yet too.
TEST_F(HostDosFilesTest, AReplacedFileKeepsItsPermissionsAndItsLinks) {
  ASSERT_EQ(chmod(Host("door/sgpt.cfg").c_str(), 0640), 0);
  ASSERT_EQ(symlink(Host("door/sgpt.cfg").c_str(), Host("door/link.cfg").c_str()), 0);
  ASSERT_EQ(symlink("made.cfg", Host("door/dangling.cfg").c_str()), 0);
  files_.CreateOrReplace("SGPT.CFG", "new\r\n");
  files_.CreateOrReplace("LINK.CFG", "newer\r\n");
  files_.CreateOrReplace("DANGLING.CFG", "made\r\n");
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), "newer\r\n");
  EXPECT_EQ(dir_.ReadFile("door/made.cfg"), "made\r\n");
  struct stat st;
  ASSERT_EQ(stat(Host("door/sgpt.cfg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u) << std::oct << st.st_mode;
  for (const char* link : {"door/link.cfg", "door/dangling.cfg"}) {
    ASSERT_EQ(lstat(Host(link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
}

// A run killed in its write leaves its new version behind: the next one
// removes those of processes that have ended, and only those.
TEST_F(HostDosFilesTest, AReplacementRemovesTheLeftoversOfRunsThatEnded) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended);
  const std::string live = std::to_string(getpid());
  const struct {
    std::string name;
    bool stays;
  } cases[] = {
      {"sgpt.cfg.new" + gone + "-0", false},
      {"sgpt.cfg.new" + gone + "-12", false},
      // This process's own: its name is passed over, and the write goes on.
      {"sgpt.cfg.new" + live + "-0", true},
      {"sgpt.cfg.new1-0", true},  // a process that lives
      {"sgpt.cfg.new" + gone + "-x", true},
      {"sgpt.cfg.new" + gone, true},
      {"sgpt.cfg.new-0", true},
      {"door5.bat.new" + gone + "-0", true},  // another file's
  };
  for (const auto& c : cases) dir_.WriteFile("door/" + c.name, "left");
  ASSERT_EQ(symlink("sgpt.cfg", Host("door/sgpt.cfg.new" + gone + "-1").c_str()), 0);
  const bool root = geteuid() == 0;
  // Another user's file of that name is theirs to remove.
  if (root) {
    dir_.WriteFile("door/sgpt.cfg.new" + gone + "-2", "theirs");
    ASSERT_EQ(chown(Host("door/sgpt.cfg.new" + gone + "-2").c_str(), kNobody, kNobody),
              0);
  }
  files_.CreateOrReplace("SGPT.CFG", "new\r\n");
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), "new\r\n");
  std::vector<std::string> staying = {"sgpt.cfg", "sgpt.cfg.new" + gone + "-1"};
  if (root) staying.push_back("sgpt.cfg.new" + gone + "-2");
  for (const auto& c : cases) {
    if (c.stays) staying.push_back(c.name);
  }
  std::sort(staying.begin(), staying.end());
  EXPECT_EQ(dir_.Names("door"), staying);
}

// The check of a read-only file shows only when not root, whom the
// permissions never stop.
TEST_F(HostDosFilesTest, AReadOnlyFileStaysAsItWasForAUserWhoMayNotWriteIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const std::string kOld = "2\r\nThe Old Board\r\n";
  dir_.WriteFile("door/sgpt.cfg", kOld);
  ASSERT_EQ(chmod(Host("door/sgpt.cfg").c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir_.path().c_str(), 0711), 0);
  for (const char* owned : {"door", "door/sgpt.cfg"})
    ASSERT_EQ(chown(Host(owned).c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(
      AsUser(kNobody,
             [&] {
               return ErrorCodeOf([&] { files_.CreateOrReplace("SGPT.CFG", "new\r\n"); });
             }),
      error_code::kPermissionDenied);
  EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), kOld);
  EXPECT_EQ(dir_.Names("door"), (std::vector<std::string>{"sgpt.cfg"}));
}

// Fails the call `at` (counted over writes, syncs and renames) with `err`.
class FailingDiskCalls : public DiskCalls {
 public:
  FailingDiskCalls(int at, int err) : at_(at), err_(err) {}
  ssize_t Write(int fd, const char* bytes, size_t size) override {
    // A write the disk fills part way takes some of the bytes first.
    if (Due()) return DiskCalls::Write(fd, bytes, size / 2) < 0 ? -1 : Fail();
    return DiskCalls::Write(fd, bytes, size);
  }
  int Sync(int fd) override { return Due() ? Fail() : DiskCalls::Sync(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return Due() ? Fail() : DiskCalls::Rename(from, to);
  }

 private:
  bool Due() { return ++made_ == at_; }
  int Fail() {
    errno = err_;
    return -1;
  }
  int at_;
  int err_;
  int made_ = 0;
};

// A replacement that fails at any step leaves the old file byte for byte
// and nothing beside it.
TEST_F(HostDosFilesTest, AFailedReplacementLeavesTheOldFileAndNoOther) {
  const struct {
    int at;  // 1 the write, 2 the sync, 3 the rename
    int err;
    int code;
  } cases[] = {
      {1, ENOSPC, error_code::kDiskFull},
      {2, EIO, error_code::kPathFileAccess},
      {2, ENOSPC, error_code::kDiskFull},
      {3, EXDEV, error_code::kPathFileAccess},
  };
  const std::string kOld = "2\r\nThe Old Board\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    dir_.WriteFile("door/sgpt.cfg", kOld);
    FailingDiskCalls calls(c.at, c.err);
    HostDosFiles files(dir_.path(), dir_.PathOf("door"), &calls);
    EXPECT_EQ(
        ErrorCodeOf([&] { files.CreateOrReplace("SGPT.CFG", std::string(900, 'n')); }),
        c.code);
    EXPECT_EQ(dir_.ReadFile("door/sgpt.cfg"), kOld);
    EXPECT_EQ(dir_.Names("door"), (std::vector<std::string>{"sgpt.cfg"}));
  }
}

TEST_F(HostDosFilesTest, AppendAddsToTheEndAndCreatesMissingFiles) {
  files_.Append("C:\\WILDCAT\\DOOR.SYS", "more\r\n");
  EXPECT_EQ(dir_.ReadFile("wildcat/door.sys"), "COM1:\n2400\nmore\r\n");

  files_.Append("C:\\WILDCAT\\BULL\\SGPT.BBS", "one\r\n");
  files_.Append("c:\\wildcat\\bull\\sgpt.bbs", "two\r\n");
  EXPECT_EQ(dir_.ReadFile("wildcat/Bull/SGPT.BBS"), "one\r\ntwo\r\n");
  EXPECT_FALSE(dir_.Exists("wildcat/Bull/sgpt.bbs"));

  mode_t mask = umask(0);
  umask(mask);
  struct stat st;
  ASSERT_EQ(stat(Host("wildcat/Bull/SGPT.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644 & ~mask) << std::oct << st.st_mode;
}

// Several doors on one board append to the same bulletin at once; each entry
// must land whole.
TEST_F(HostDosFilesTest, ConcurrentAppendsNeverInterleave) {
  const int kWriters = 8;
  const int kEntries = 100;
  const size_t kEntrySize = 6000;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      HostDosFiles files(dir_.path(), dir_.PathOf("door"));
      std::string entry(kEntrySize - 2, static_cast<char>('A' + w));
      entry += "\r\n";
      for (int i = 0; i < kEntries; ++i) files.Append("BULLETIN.BBS", entry);
    });
  }
  for (std::thread& writer : writers) writer.join();

  std::string bytes = dir_.ReadFile("door/BULLETIN.BBS");
  ASSERT_EQ(bytes.size(), kWriters * kEntries * kEntrySize);
  std::vector<int> perWriter(kWriters);
  for (size_t at = 0; at < bytes.size(); at += kEntrySize) {
    char letter = bytes[at];
    ASSERT_GE(letter, 'A');
    ASSERT_LT(letter, 'A' + kWriters);
    std::string expected(kEntrySize - 2, letter);
    expected += "\r\n";
    ASSERT_EQ(bytes.compare(at, kEntrySize, expected), 0) << "entry at " << at;
    ++perWriter[letter - 'A'];
  }
  EXPECT_EQ(perWriter, std::vector<int>(kWriters, kEntries));
}

TEST(HostDosFilesErrorTest, AFullDiskIsDiskFull) {
  HostDosFiles files("/dev", "/dev");
  EXPECT_EQ(ErrorCodeOf([&] { files.CreateOrReplace("C:\\FULL", "x"); }),
            error_code::kDiskFull);
  EXPECT_EQ(ErrorCodeOf([&] { files.Append("FULL", "x"); }), error_code::kDiskFull);
}

// The kernel's attribute tree refuses new files even to root.
TEST(HostDosFilesErrorTest, ARefusedCreateIsPermissionDenied) {
  struct stat st;
  if (stat("/sys", &st) != 0 || !S_ISDIR(st.st_mode)) GTEST_SKIP() << "no /sys";
  HostDosFiles files("/sys");
  EXPECT_EQ(ErrorCodeOf([&] { files.CreateOrReplace("C:\\SGPT.CFG", "x"); }),
            error_code::kPermissionDenied);
  EXPECT_EQ(ErrorCodeOf([&] { files.Append("C:\\DPERR.LOG", "x"); }),
            error_code::kPermissionDenied);
}

// A disk that fails a read is a file access error; the serial line's
// "Comm Port I/O Error" would send the SysOp to the modem. Reading a process's
// memory from address 0 fails with EIO on every Linux.
TEST(HostDosFilesErrorTest, AFailedReadOfAFileIsAFileAccessError) {
  HostDosFiles files("/proc/self", "/proc/self");
  std::unique_ptr<LineReader> reader = files.OpenForReading("C:\\MEM");
  EXPECT_EQ(ErrorCodeOf([&] { reader->AtEnd(); }), error_code::kPathFileAccess);
}

}  // namespace
}  // namespace sgpt
